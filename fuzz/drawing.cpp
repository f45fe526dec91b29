// Fuzzes the drawing path end to end: a module's object on the composited
// drawing base, reached through MP_GetFactory and driven by table position
// with any size, rectangle, pointer event (NaN, infinities, huge and
// negative floats, any flags) and pin value, drawing through the host kit's
// checked drawing context onto the recording backend and the Cairo backend.
//
// Two classes: the example level control ("Orvik-Level"), and a class of
// this fuzzer's own whose draw replays drawing operations from the input
// with any arguments (text of any bytes and byte count, pops without pushes,
// paths left open), as a faulty or hostile module would.
//
// Checked besides the sanitizers: every answer is a result code, and
// desiredSize's size lies within the class's range; the level sent on pin 0
// lies within 0 to 100; after an up with no button held the level control
// holds no mouse capture; a drawing operation with an argument that is not
// finite is refused and reaches no backend; the same operations give the
// same answers on both backends, and after endDraw each backend's pushes and
// pops are balanced; the context refuses every operation after endDraw;
// every reference the host takes is given back and the last release
// destroys the object.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/ResultCodes.h>
#include "render/CairoBackend.h"
#include <mpsdk/render/CheckedDrawingContext.h>
#include <mpsdk/render/RecordingBackend.h>
#include "ByteReader.h"
#include "FuzzCheck.h"

const char* const fuzzerName = "drawing fuzzer";

namespace
{

bool isResultCode(int32_t result)
{
    return result == gmpi::MpResultOk || result == gmpi::MpResultFail || result == gmpi::MpResultUnsupported;
}

// The fuzzers' reader, with the floats of this one.
class Input : public ByteReader
{
public:
    using ByteReader::ByteReader;
    // Mostly ordinary pixels; now and then a float a host should never send.
    float number()
    {
        const uint8_t kind = byte();
        switch (kind % 16)
        {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return std::numeric_limits<float>::max();
        case 4: return -std::numeric_limits<float>::max();
        case 5: return std::numeric_limits<float>::denorm_min();
        case 6: return -0.0f;
        case 7: return 1e7f * static_cast<float>(static_cast<int8_t>(byte()));
        case 8: {
            const uint32_t bits = static_cast<uint32_t>(int32());
            float any;
            std::memcpy(&any, &bits, sizeof any);
            return any;
        }
        default: return static_cast<float>(static_cast<int8_t>(byte())) * (kind & 0x10 ? 0.25f : 4.0f);
        }
    }
};

// --- The fuzzer's own drawing class ---------------------------------------

// Operations and what each answered, the draw's record.
std::string drawingScript;
std::vector<int32_t> answers;

// Replays drawingScript on the context. Each operation that takes a number
// that is not finite must be refused.
class ScriptedDrawing final : public SeGuiCompositedDrawingBase
{
protected:
    int32_t drawContent(gmpi::IMpDrawingContext& context) override
    {
        Input script(reinterpret_cast<const uint8_t*>(drawingScript.data()), drawingScript.size());
        answers.clear();
        for (int operations = 0; script.more() && operations < 200; ++operations)
        {
            const uint8_t which = script.byte();
            int32_t answer = gmpi::MpResultOk;
            bool mustRefuse = false;
            auto numbers = [&](int count, float* out) {
                for (int i = 0; i < count; ++i)
                    out[i] = script.number();
                for (int i = 0; i < count; ++i)
                    mustRefuse = mustRefuse || !std::isfinite(out[i]);
            };
            float n[6];
            switch (which % 21)
            {
            case 0: numbers(4, n), answer = context.setColour(n[0], n[1], n[2], n[3]); break;
            case 1: numbers(1, n), answer = context.setLineWidth(n[0]); break;
            case 2: numbers(4, n), answer = context.fillRect(n[0], n[1], n[2], n[3]); break;
            case 3: numbers(4, n), answer = context.strokeRect(n[0], n[1], n[2], n[3]); break;
            case 4: numbers(5, n), answer = context.fillRoundedRect(n[0], n[1], n[2], n[3], n[4]); break;
            case 5: numbers(5, n), answer = context.strokeRoundedRect(n[0], n[1], n[2], n[3], n[4]); break;
            case 6: numbers(4, n), answer = context.fillEllipse(n[0], n[1], n[2], n[3]); break;
            case 7: numbers(4, n), answer = context.strokeEllipse(n[0], n[1], n[2], n[3]); break;
            case 8: answer = context.beginPath(); break;
            case 9: numbers(2, n), answer = context.moveTo(n[0], n[1]); break;
            case 10: numbers(2, n), answer = context.lineTo(n[0], n[1]); break;
            case 11: numbers(6, n), answer = context.cubicTo(n[0], n[1], n[2], n[3], n[4], n[5]); break;
            case 12: answer = context.closePath(); break;
            case 13: answer = context.fillPath(); break;
            case 14: answer = context.strokePath(); break;
            case 15:
            case 16: {
                const std::string text = script.text(48);
                const uint8_t count = script.byte();
                // The byte count as given, or wrong: negative, or past the text.
                const int32_t byteCount = count < 200 ? static_cast<int32_t>(text.size())
                                          : count < 230 ? -1 - count % 3
                                                        : static_cast<int32_t>(text.size()) + count % 3;
                const char* bytes = count % 17 == 0 ? nullptr : text.c_str();
                numbers(which % 21 == 15 ? 5 : 1, n);
                if (byteCount < 0 || byteCount > static_cast<int32_t>(text.size()) + 1 ||
                    (byteCount > static_cast<int32_t>(text.size()) && bytes == nullptr))
                {
                    // A count past the bytes lent is the caller's fault, not
                    // the context's to find: not called.
                    mustRefuse = false;
                    break;
                }
                if (which % 21 == 15)
                    answer = context.drawText(bytes, byteCount, n[0], n[1], n[2], n[3], n[4],
                                              static_cast<int32_t>(script.byte() % 12) - 2);
                else
                {
                    gmpi::MpSizeF measured{-1, -1};
                    answer = context.measureText(bytes, byteCount, n[0], script.byte() % 9 == 0 ? nullptr : &measured);
                    if (answer == gmpi::MpResultOk)
                        check(std::isfinite(measured.width) && std::isfinite(measured.height) && measured.width >= 0 &&
                                  measured.height >= 0,
                              "measureText answered a size that is not finite or below 0");
                }
                break;
            }
            case 17: numbers(4, n), answer = context.pushClip(n[0], n[1], n[2], n[3]); break;
            case 18: answer = context.popClip(); break;
            case 19: numbers(2, n), answer = context.pushTranslation(n[0], n[1]); break;
            default: answer = context.popTranslation(); break;
            }
            check(answer == gmpi::MpResultOk || answer == gmpi::MpResultFail,
                  "a drawing operation answered something other than MpResultOk or MpResultFail");
            if (mustRefuse && answer != gmpi::MpResultFail)
            {
                std::fprintf(stderr, "drawing operation %d of the script's list\n", which % 21);
                fail("a drawing operation with a number that is not finite was taken");
            }
            answers.push_back(answer);
        }
        return gmpi::MpResultOk;
    }
};

gmpi::IMpUnknown* createScriptedDrawing()
{
    return static_cast<gmpi::IMpUserInterface*>(new ScriptedDrawing);
}
const gmpi_sdk::ClassRegistration registration{2, u"Fuzz-Scripted Drawing", &createScriptedDrawing};

// --- The host -------------------------------------------------------------

// IMpUiHost for the values the object sends, IMpCompositedGfxHost for its
// redraw and pointer requests; either may be missing, and writes may fail.
class Host final : public IMpUiHost, public IMpCompositedGfxHost
{
public:
    bool offersComposited = true;
    int32_t writeAnswer = gmpi::MpResultOk;
    bool captured = false;
    std::vector<int32_t> levels; // the ints sent on pin 0

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (!returnInterface)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UI_HOST || iid == gmpi::MP_IID_UNKNOWN)
            *returnInterface = static_cast<IMpUiHost*>(this);
        else if (iid == gmpi::MP_IID_COMPOSITED_GFX_HOST && offersComposited)
            *returnInterface = static_cast<IMpCompositedGfxHost*>(this);
        else
            return gmpi::MpResultUnsupported;
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }

    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept override
    {
        check(size >= 0 && (size == 0 || data), "the object sent a value with a wrong count or no bytes");
        if (pinIndex == 0 && size == 4)
        {
            int32_t value;
            std::memcpy(&value, data, 4);
            levels.push_back(value);
        }
        return writeAnswer;
    }
    int32_t MP_STDCALL invalidateRect(const MpRect*) noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL getCapture(int32_t* isCaptured) noexcept override
    {
        if (!isCaptured)
            return gmpi::MpResultFail;
        *isCaptured = captured ? 1 : 0;
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL setCapture() noexcept override
    {
        captured = true;
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL releaseCapture() noexcept override
    {
        captured = false;
        return gmpi::MpResultOk;
    }
};

// --- One run --------------------------------------------------------------

template <class Interface> Interface* ask(gmpi::IMpUnknown* object, const gmpi::MpGuid& iid)
{
    void* answered = nullptr;
    const int32_t result = object->queryInterface(iid, &answered);
    check(result == gmpi::MpResultOk && answered, "a composited drawing object refused one of its interfaces");
    return static_cast<Interface*>(answered);
}

size_t countOf(const std::vector<std::string>& lines, const char* prefix)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, std::strlen(prefix), prefix) == 0;
    return count;
}

class Run
{
public:
    explicit Run(bool level) : level(level)
    {
        void* unknown = nullptr;
        check(MP_GetFactory(&unknown) == gmpi::MpResultOk && unknown, "MP_GetFactory gave no factory");
        void* factory = nullptr;
        check(static_cast<gmpi::IMpUnknown*>(unknown)->queryInterface(gmpi::MP_IID_FACTORY2, &factory) ==
                  gmpi::MpResultOk,
              "the factory does not answer IMpFactory2");
        void* made = nullptr;
        const char16_t* id = level ? u"Orvik-Level" : u"Fuzz-Scripted Drawing";
        check(static_cast<gmpi::IMpFactory2*>(factory)->createInstance2(id, 2, &made) == gmpi::MpResultOk && made,
              "the factory made no drawing object");
        object = static_cast<gmpi::IMpUnknown*>(made);
        pins = ask<gmpi::IMpUserInterface>(object, gmpi::MP_IID_GUI_PLUGIN);
        initialization = ask<gmpi::IMpLegacyInitialization>(object, gmpi::MP_IID_LEGACY_INITIALIZATION);
        graphics = ask<ISeGraphicsComposited>(object, gmpi::SE_IID_GRAPHICS_COMPOSITED);
        drawing = ask<gmpi::IMpCompositedDrawing>(object, gmpi::MP_IID_COMPOSITED_DRAWING);
    }

    void play(Input& input)
    {
        for (int steps = 0; input.more() && steps < 64; ++steps)
            step(input);
    }

    void finish()
    {
        // An up with no button ends a drag: the level control lets go.
        if (attached && level)
        {
            const int32_t answer = drawing->onPointerUp(0, 1, 1);
            check(isResultCode(answer), "onPointerUp answered something other than a result code");
            check(!host.captured, "the object kept the mouse capture after an up with no button held");
        }
        for (int32_t value : host.levels)
            check(!level || (value >= 0 && value <= 100), "the level control sent a level outside 0 to 100");
        for (gmpi::IMpUnknown* held : {static_cast<gmpi::IMpUnknown*>(pins), static_cast<gmpi::IMpUnknown*>(initialization),
                                       static_cast<gmpi::IMpUnknown*>(graphics), static_cast<gmpi::IMpUnknown*>(drawing)})
            check(held->release() >= 1, "a release of a queried interface ended the object");
        check(object->release() == 0, "the last release did not destroy the object");
    }

private:
    bool level;
    Host host;
    bool attached = false;
    MpRect bounds{0, 40, 0, 40}; // top, bottom, left, right
    gmpi::IMpUnknown* object = nullptr;
    gmpi::IMpUserInterface* pins = nullptr;
    gmpi::IMpLegacyInitialization* initialization = nullptr;
    ISeGraphicsComposited* graphics = nullptr;
    gmpi::IMpCompositedDrawing* drawing = nullptr;

    void step(Input& input)
    {
        switch (input.byte() % 8)
        {
        case 0: attach(input); break;
        case 1: askSize(input); break;
        case 2: place(input); break;
        case 3:
        case 4: pointer(input); break;
        case 5: pinValue(input); break;
        case 6: draw(input); break;
        default: host.writeAnswer = input.byte() % 2 ? gmpi::MpResultOk : gmpi::MpResultFail; break;
        }
    }

    void attach(Input& input)
    {
        const uint8_t how = input.byte();
        host.offersComposited = how % 3 != 0;
        const int32_t answer = initialization->attachHost(how % 7 == 0 ? nullptr : static_cast<IMpUiHost*>(&host));
        check(isResultCode(answer), "attachHost answered something other than a result code");
        attached = answer == gmpi::MpResultOk;
    }

    void askSize(Input& input)
    {
        const MpSize suggested{input.int32(), input.int32()};
        MpSize answered{-1, -1};
        const bool none = input.byte() % 11 == 0;
        const int32_t answer = graphics->desiredSize(suggested, none ? nullptr : &answered);
        check(answer == (none ? gmpi::MpResultFail : gmpi::MpResultOk), "desiredSize answered a wrong code");
        if (none)
            return;
        const int32_t leastWidth = level ? 24 : 15, mostWidth = level ? 400 : 100;
        const int32_t leastHeight = level ? 48 : 15, mostHeight = level ? 400 : 100;
        check(answered.width >= leastWidth && answered.width <= mostWidth && answered.height >= leastHeight &&
                  answered.height <= mostHeight,
              "desiredSize answered a size outside the class's range");
    }

    void place(Input& input)
    {
        const uint8_t kind = input.byte();
        if (kind % 4 == 0)
            bounds = MpRect{input.int32(), input.int32(), input.int32(), input.int32()};
        else
            bounds = MpRect{0, 1 + input.byte(), 0, 1 + input.byte()};
        check(graphics->setBounds(bounds) == gmpi::MpResultOk, "setBounds refused a rectangle");
    }

    void pointer(Input& input)
    {
        const uint8_t action = input.byte();
        const int32_t flags = action & 0x80 ? input.int32() : (action >> 2) & 0x7;
        const float x = input.number(), y = input.number();
        const int32_t answer = action % 3 == 0   ? drawing->onPointerDown(flags, x, y)
                               : action % 3 == 1 ? drawing->onPointerMove(flags, x, y)
                                                 : drawing->onPointerUp(flags, x, y);
        check(isResultCode(answer), "a pointer event answered something other than a result code");
    }

    void pinValue(Input& input)
    {
        const uint8_t which = input.byte();
        const int32_t pin = which < 200 ? which % 3 : input.int32();
        const std::string bytes = input.text(12);
        const int32_t count = which % 5 == 4 ? -1 : static_cast<int32_t>(bytes.size());
        const int32_t received = pins->receivePinValue(pin, 0, count, bytes.empty() ? nullptr : bytes.data());
        const int32_t updated = pins->onPinUpdate(pin, 0);
        check(isResultCode(received) && isResultCode(updated), "a pin call answered something other than a result code");
        if (count < 0)
            check(received == gmpi::MpResultFail, "a value with a negative byte count was taken");
    }

    void draw(Input& input)
    {
        const uint8_t how = input.byte();
        if (how % 13 == 0)
        {
            check(drawing->draw(nullptr) == gmpi::MpResultFail, "draw with no context did not fail");
            return;
        }
        drawingScript = input.text(255);

        mpsdk_render::RecordingContext recording;
        recording.context.beginDraw();
        const int32_t recorded = drawing->draw(recording.context.forModule());
        recording.context.endDraw();
        const std::vector<int32_t> recordedAnswers = answers;
        check(isResultCode(recorded), "draw answered something other than a result code");
        const auto& lines = recording.recording.operations();
        check(countOf(lines, "push") == countOf(lines, "pop"), "the recording backend's pushes and pops differ");
        check(recording.context.fillRect(0, 0, 1, 1) == gmpi::MpResultFail, "the context took a call after endDraw");

        if (how % 2 == 0)
            return;
        // The same operations onto Cairo, on a surface the size of the
        // object's rectangle (kept small).
        const int32_t width = std::max(1, std::min(64, bounds.width()));
        const int32_t height = std::max(1, std::min(64, bounds.height()));
        mpsdk_render::CairoBackend cairo(width, height);
        mpsdk_render::CheckedDrawingContext painted(cairo);
        painted.beginDraw();
        const int32_t drawn = drawing->draw(painted.forModule());
        painted.endDraw();
        check(drawn == recorded, "draw answered differently on the two backends");
        check(answers == recordedAnswers, "a drawing operation answered differently on the two backends");
        (void)cairo.pixel(width / 2, height / 2);
    }
};
} // namespace

// fontconfig, loaded by Cairo for text, keeps a few allocations it never
// frees (as scripts/lsan-suppressions.txt notes for the clang suite); named
// here so that every run of this fuzzer (-jobs, -merge, a replay) has it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Cairo and fontconfig load their caches once; done here, they are not
    // taken for an input's allocations.
    mpsdk_render::CairoBackend warm(8, 8);
    warm.measureText("warm", 16);
    warm.drawText("warm", 16, mpsdk_render::RectF{0, 0, 8, 8}, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        Input input(data, size);
        Run run(input.byte() % 2 == 0);
        run.play(input);
        run.finish();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "drawing fuzzer: exception: %s\n", error.what());
        std::abort();
    }
    return 0;
}
