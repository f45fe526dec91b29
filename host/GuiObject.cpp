#include <mpsdk/host/GuiObject.h>

#include <cstdint>
#include <sstream>
#include <string>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/Query.h>

namespace mpsdk::host
{
std::string coordinateText(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string sizeText(MpSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

namespace
{
// desiredSize, then setBounds at (0, 0), on either drawing interface (both
// have them at the same positions).
template <class Graphics>
MpSize placeThrough(CallGate& gate, Graphics& graphics, MpSize size)
{
    MpSize wanted;
    const std::string suggested = sizeText(size);
    const int32_t asked =
        gate.code("desiredSize(" + suggested + ")", [&] { return graphics.desiredSize(size, &wanted); });
    if (asked != gmpi::MpResultOk)
        throw HostError("the object failed desiredSize: it answered " + resultText(asked) + gate.moduleSays());
    MpRect bounds;
    bounds.bottom = size.height;
    bounds.right = size.width;
    const int32_t placed =
        gate.code("setBounds(0, 0, " + suggested + ")", [&] { return graphics.setBounds(bounds); });
    if (placed != gmpi::MpResultOk)
        throw HostError("the object refused its rectangle: setBounds answered " + resultText(placed) +
                        gate.moduleSays());
    return wanted;
}
} // namespace

const char* pointerCallName(PointerAction action)
{
    switch (action)
    {
    case PointerAction::Down:
        return "onPointerDown";
    case PointerAction::Move:
        return "onPointerMove";
    case PointerAction::Up:
        break;
    }
    return "onPointerUp";
}

GuiObject::GuiObject(gmpi::IMpUnknown* createdObject, CallGate* callGate)
    : GuiObject(createdObject, ThrowFailure, callGate)
{
}

GuiObject::GuiObject(gmpi::IMpUnknown* createdObject, OnFailure onFailure, CallGate* callGate)
    : gate(callGate), created(InterfacePtr<gmpi::IMpUnknown>::adopt(createdObject))
{
    if (!gate)
    {
        ownGate = std::make_unique<CallGate>();
        gate = ownGate.get();
    }
    try
    {
        gmpi::IMpUserInterface2B* asked2 = nullptr;
        const int32_t answer2 =
            gate->code("object.queryInterface(IMpUserInterface2B)", [&] { return gmpi::query(*created, asked2); });
        if (answer2 == gmpi::MpResultOk && asked2)
        {
            second = InterfacePtr<gmpi::IMpUserInterface2B>::adopt(asked2);
            kind = Generation::Second;
            return;
        }
        gmpi::IMpUserInterface* asked1 = nullptr;
        const int32_t answer1 =
            gate->code("object.queryInterface(IMpUserInterface)", [&] { return gmpi::query(*created, asked1); });
        if (answer1 == gmpi::MpResultOk && asked1)
        {
            first = InterfacePtr<gmpi::IMpUserInterface>::adopt(asked1);
            kind = Generation::First;
            gmpi::IMpLegacyInitialization* askedLegacy = nullptr;
            if (gate->code("object.queryInterface(IMpLegacyInitialization)",
                           [&] { return gmpi::query(*created, askedLegacy); }) == gmpi::MpResultOk)
                legacy = InterfacePtr<gmpi::IMpLegacyInitialization>::adopt(askedLegacy);
        }
    }
    catch (...)
    {
        releaseAll();
        throw;
    }
    if (kind == Generation::None && onFailure == ThrowFailure)
    {
        releaseAll();
        throw HostError("the created object answers neither IMpUserInterface2B nor IMpUserInterface: it is no GUI "
                        "object");
    }
}

GuiObject::~GuiObject()
{
    try
    {
        releaseAll();
    }
    catch (...)
    {
        // An exception from a release while the host unwinds: nothing is left to tell.
    }
}

int32_t GuiObject::attachHost(gmpi::IMpUnknown* hostObject)
{
    const std::string hostText = hostObject ? "host" : "null";
    if (second)
        return gate->code("attachHost(" + hostText + ")", [&] { return second->attachHost(hostObject); });
    if (legacy)
        return gate->code("IMpLegacyInitialization.attachHost(" + hostText + ")",
                          [&] { return legacy->attachHost(hostObject); });
    return gmpi::MpResultUnsupported;
}

int32_t GuiObject::receivePinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data)
{
    const std::string what = "receivePinValue(" + std::to_string(pinIndex) + ", " + std::to_string(tag) + ", " +
                             std::to_string(size) + " bytes)";
    if (second)
        return gate->code(what, [&] { return second->receivePinValue(pinIndex, tag, size, data); });
    if (first)
        return gate->code(what, [&] { return first->receivePinValue(pinIndex, tag, size, data); });
    return gmpi::MpResultUnsupported;
}

int32_t GuiObject::onPinUpdate(int32_t pinIndex, int32_t tag)
{
    const std::string what = "onPinUpdate(" + std::to_string(pinIndex) + ", " + std::to_string(tag) + ")";
    if (second)
        return gate->code(what, [&] { return second->onPinUpdate(pinIndex, tag); });
    if (first)
        return gate->code(what, [&] { return first->onPinUpdate(pinIndex, tag); });
    return gmpi::MpResultUnsupported;
}

void GuiObject::attach(gmpi::IMpUnknown* hostObject)
{
    if (kind == Generation::First && !legacy)
        throw HostError("the object refused the host: it answers IMpUserInterface but not IMpLegacyInitialization, "
                        "which takes the host");
    const int32_t answer = attachHost(hostObject);
    if (answer != gmpi::MpResultOk)
        throw HostError("the object refused the host: attachHost answered " + resultText(answer) + gate->moduleSays());
}

// If the object refuses the value, receive throws and no update is sent for it.
void GuiObject::deliver(int32_t pinIndex, std::string_view rawValue)
{
    receive(pinIndex, rawValue);
    update(pinIndex);
}

void GuiObject::receive(int32_t pinIndex, std::string_view rawValue)
{
    // A byte count is a signed 32-bit number: a longer value cannot be
    // handed over whole, and is never handed over cut.
    if (rawValue.size() > static_cast<size_t>(INT32_MAX))
        throw HostError("a value of " + std::to_string(rawValue.size()) + " bytes for pin " +
                        std::to_string(pinIndex) + " cannot be handed over: a pin value holds at most " +
                        std::to_string(INT32_MAX) + " bytes");
    const int32_t stored = receivePinValue(pinIndex, 0, static_cast<int32_t>(rawValue.size()), rawValue.data());
    if (stored != gmpi::MpResultOk)
        throw HostError("the object refused a value for pin " + std::to_string(pinIndex) +
                        ": receivePinValue answered " + resultText(stored) + gate->moduleSays());
}

void GuiObject::update(int32_t pinIndex)
{
    const int32_t updated = onPinUpdate(pinIndex, 0);
    if (updated != gmpi::MpResultOk)
        throw HostError("the object failed the update of pin " + std::to_string(pinIndex) +
                        ": onPinUpdate answered " + resultText(updated) + gate->moduleSays());
}

void GuiObject::pressAndRelease(int32_t pinIndex)
{
    deliver(pinIndex, boolWireForm(true));
    deliver(pinIndex, boolWireForm(false));
}

void* GuiObject::askFor(const gmpi::MpGuid& iid, const char* name)
{
    for (const Held& kept : held)
        if (kept.name == name)
            return kept.pointer.get();
    if (!created)
        return nullptr;
    void* pointer = nullptr;
    const int32_t answer = gate->code(std::string("object.queryInterface(") + name + ")",
                                      [&] { return created->queryInterface(iid, &pointer); });
    if (answer != gmpi::MpResultOk || !pointer)
    {
        if (pointer)
            gate->count(std::string(name) + ".release",
                        [&] { return static_cast<gmpi::IMpUnknown*>(pointer)->release(); });
        return nullptr;
    }
    held.push_back({name, InterfacePtr<gmpi::IMpUnknown>::adopt(static_cast<gmpi::IMpUnknown*>(pointer))});
    return pointer;
}

void GuiObject::askDrawing()
{
    if (drawingAsked)
        return;
    drawingAsked = true;
    composited = ask<ISeGraphicsComposited>("ISeGraphicsComposited");
    if (composited)
        compositedDraw = ask<gmpi::IMpCompositedDrawing>("IMpCompositedDrawing");
    else
        windowed = askFor(gmpi::MP_IID_GRAPHICS_WIN_GDI, "IMpGraphicsWinGdi");
}

void* GuiObject::windowedTable()
{
    askDrawing();
    return windowed;
}

GuiObject::Drawing GuiObject::drawing()
{
    askDrawing();
    if (composited)
        return Drawing::Composited;
    return windowed ? Drawing::Windowed : Drawing::None;
}

ISeGraphicsComposited* GuiObject::compositedGraphics()
{
    askDrawing();
    return composited;
}

gmpi::IMpCompositedDrawing* GuiObject::compositedDrawing()
{
    askDrawing();
    return compositedDraw;
}

MpSize GuiObject::place(MpSize size)
{
    askDrawing();
    if (composited)
        return placeThrough(*gate, *composited, size);
    if (!windowed)
        throw HostError("the object draws nothing: it answers neither ISeGraphicsComposited nor IMpGraphicsWinGdi");
#if defined(_WIN32) || defined(MPSDK_WIN32_STAND_IN)
    return placeThrough(*gate, *static_cast<IMpGraphicsWinGdi*>(windowed), size);
#else
    throw HostError("the object opens a window of its own (IMpGraphicsWinGdi), which needs Windows");
#endif
}

int32_t GuiObject::pointer(PointerAction action, int32_t flags, float x, float y)
{
    gmpi::IMpCompositedDrawing* target = compositedDrawing();
    if (!target)
        throw HostError(windowed ? "the object opens a window of its own: the pointer reaches it as window messages"
                                 : "the object takes no pointer: it answers no IMpCompositedDrawing");
    const std::string what = std::string(pointerCallName(action)) + "(" + std::to_string(flags) + ", " +
                             coordinateText(x) + ", " + coordinateText(y) + ")";
    return gate->code(what, [&] {
        switch (action)
        {
        case PointerAction::Down:
            return target->onPointerDown(flags, x, y);
        case PointerAction::Move:
            return target->onPointerMove(flags, x, y);
        case PointerAction::Up:
            break;
        }
        return target->onPointerUp(flags, x, y);
    });
}

int32_t GuiObject::draw(gmpi::IMpDrawingContext* context)
{
    gmpi::IMpCompositedDrawing* target = compositedDrawing();
    if (!target)
        throw HostError("the object draws into no context of the host: it answers no IMpCompositedDrawing");
    return gate->code("draw", [&] { return target->draw(context); });
}

int32_t GuiObject::releaseAll()
{
    int32_t remaining = 0;
    composited = nullptr;
    compositedDraw = nullptr;
    windowed = nullptr;
    for (; !held.empty(); held.pop_back())
        remaining = gate->count(held.back().name + ".release", [&] { return held.back().pointer.reset(); });
    if (second)
        remaining = gate->count("IMpUserInterface2B.release", [&] { return second.reset(); });
    if (legacy)
        remaining = gate->count("IMpLegacyInitialization.release", [&] { return legacy.reset(); });
    if (first)
        remaining = gate->count("IMpUserInterface.release", [&] { return first.reset(); });
    if (created)
        remaining = gate->count("object.release", [&] { return created.reset(); });
    return remaining;
}
} // namespace mpsdk::host
