// Fuzzes the calls a host makes on TextFileGui.
//
// Each input is a script of host calls on one TextFileGui, created through
// MP_GetFactory and the factory's table and driven only by table position,
// as a foreign host drives it: raw pin values for any index with any byte
// count and bytes, pin updates, button presses, load triggers, attachHost
// with hosts that lack interfaces (or none), file dialogs that confirm,
// cancel or complete later, resource lookups, re-entrant hosts, interface
// queries, reserved operations, and addRef/release kept balanced.
//
// After each call: no exception came out and the answer is one of the three
// result codes (and the one the call must give where it is fixed). After the
// script: the same object, given a well-behaved host, still saves and loads
// correctly; the last release destroys it (answer 0); every file picker it
// was given is back at a count of 0, never released below 0 nor used after
// its release. LeakSanitizer checks that nothing leaked.
//
// Steps from byte 0xC0 on bring in a host of the fuzzer's own that answers
// anything (failures from writePinValue, newFileDialog, the presets,
// showDialog and getChosenPath; the module's string filled twice, with zero
// bytes, with null data, with a long path; completions twice, late, from
// inside another call, or never; calls back into the object nested to any
// depth), pin values of megabytes, the factory's whole surface (unknown
// classes, null and negative arguments, a second object alive beside the
// first), the factory's diagnostics, its description of classes and pins
// and the developer's messages read with any index and capacity, and an
// object of the first generation. Checked as well: the codes each of
// these answers where it is fixed, the string holding what the host set,
// the diagnostics never writing past the capacity given and their failure
// count never going down, and the answering host's dialogs back at 0.
//
// Files: everything happens inside a scratch folder made for the process
// (its current folder while an input runs, so short names stay inside; the
// folder it was started in is current again between inputs, so libFuzzer's
// relative corpus paths, -merge and -jobs work as usual). Chosen paths are
// names in it; a file name that the host delivers on the file-name pin is
// replaced by a scratch name before a load trigger when it points elsewhere.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <mpsdk/factory/ModuleDiagnostics.h>
#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gui/MpGuiBase.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/gui/StringGuiPin.h>
#include <mpsdk/interfaces/CallConvention.h>
#include <mpsdk/interfaces/Description.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include <mpsdk/interfaces/String.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Unknown.h>
#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/interfaces/ResultCodes.h>
#include <mpsdk/utf8/Utf8Conversion.h>
#include "support/ScriptedHost.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"
#include "ByteReader.h"
#include "FuzzCheck.h"

const char* const fuzzerName = "host_calls fuzzer";

namespace
{
using testing_host::callAt;
using testing_host::DialogScript;
using testing_host::PinWrite;
using testing_host::ScriptedHost;

namespace fs = std::filesystem;

// Table positions of the factory and of gmpi::IMpUserInterface2B.
namespace at = testing_host::positions;
constexpr int32_t pinCount = 6;


void checkResultCode(int32_t result)
{
    check(result == gmpi::MpResultOk || result == gmpi::MpResultFail || result == gmpi::MpResultUnsupported,
          "an operation answered something other than a result code");
}

// --- Scratch folder -------------------------------------------------------

fs::path scratch;

std::string scratchPath(const std::string& name)
{
    return scratch.string() + "/" + name;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a save of this text puts on disk: the module writes in text
// mode, which on Windows turns each LF into CR LF.
std::string savedForm(const std::string& utf8)
{
#if defined(_WIN32)
    std::string out;
    for (char c : utf8)
    {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
#else
    return utf8;
#endif
}

// Every input starts from the same files.
void resetScratch()
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(scratch, ignored))
        fs::remove_all(entry.path(), ignored);
    fs::create_directory(scratch / "sub", ignored);
    writeFile(scratchPath("a.txt"), "alpha\n");
    writeFile(scratchPath("b.txt"), "not \xFF\xFE UTF-8");
    writeFile(scratchPath("sub/c.txt"), "gamma \xC3\xA9\r\n");
}

void removeScratch()
{
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// Names a dialog may choose, and the host may deliver on the file-name pin:
// all inside the scratch folder, or relative to it (its current folder).
std::string chosenPath(uint8_t which)
{
    switch (which % 14)
    {
    case 0: return scratchPath("a.txt");
    case 1: return scratchPath("b.txt");
    case 2: return scratchPath("notes");
    case 3: return scratchPath("sub/c.txt");
    case 4: return scratchPath("sub");                // a folder
    case 5: return scratchPath("missing/x.txt");      // no such folder
    case 6: return std::string();                     // nothing chosen
    case 7: return scratchPath(".txt");
    case 8: return scratchPath("UPPER.TXT");
    case 9: return scratchPath("\xFF\xFE.txt");       // not UTF-8
    case 10: return scratchPath("caf\xC3\xA9.txt");
    case 11: return scratchPath("back\\slash.txt");
    case 12: return "a.txt";                          // relative
    default: return scratchPath("sub/");
    }
}

std::string fileNameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a load of this name stays inside the scratch folder.
bool confined(const std::u16string& units)
{
    const std::string name = gmpi_sdk::wideToUtf8(units);
    if (name.empty() || name.find('\0') != std::string::npos)
        return true; // opens nothing
    if (name.find("..") != std::string::npos)
        return false;
    if (name.find('/') == std::string::npos)
        return true; // relative to the scratch folder
    return name.compare(0, scratch.string().size() + 1, scratch.string() + "/") == 0;
}

std::vector<uint8_t> rawOfUtf8(const std::string& utf8)
{
    // A name that is not UTF-8 goes over as one unit per byte.
    std::u16string units;
    try
    {
        units = gmpi_sdk::utf8ToWide(utf8);
    }
    catch (...)
    {
        units.assign(utf8.begin(), utf8.end());
    }
    return testing_host::rawText(units);
}

// --- Reading the script ---------------------------------------------------

// The fuzzers' reader, with the pin indices of this one.
class Script : public ByteReader
{
public:
    using ByteReader::ByteReader;
    // A pin index: mostly the six pins, sometimes any number.
    int32_t pinIndex()
    {
        const uint8_t which = byte();
        if (which < 200)
            return which % pinCount;
        switch (which % 5)
        {
        case 0: return -1;
        case 1: return pinCount;
        case 2: return INT32_MIN;
        case 3: return INT32_MAX;
        default: return int32();
        }
    }
};

// A host object whose query answers MpResultOk and delivers nothing.
class EmptyHandedHost final : public gmpi::IMpUnknown
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid&, void** returnInterface) noexcept override
    {
        *returnInterface = nullptr;
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
};

// --- A host that answers anything -----------------------------------------
//
// Beside the scripted hosts: a host object of this fuzzer's own whose every
// answer the script chooses, failures included. writePinValue answers any
// code and may call back into the object, nested to any depth; the resource
// lookup and the dialog's chosen path fill the module's string as a careless
// host might (set twice, null data with a size, zero bytes inside, long
// paths, negative sizes); newFileDialog may refuse, answer success with no
// dialog, or make one; the dialog's presets, showDialog and getChosenPath may
// fail, and its completion comes inside showDialog, twice, later, from inside
// another host call, or never. The dialogs are kept until the run ends, so
// their counts can be checked: never below 0, nothing used after its last
// release, every one back at 0 when the object is gone.

// What a host does with the module's string.
struct StringAnswer
{
    int32_t result = gmpi::MpResultOk;
    uint8_t how = 0;       // which of the writes below
    std::string path;      // scratch path the write uses

    void fill(gmpi::IString* returned) const
    {
        if (!returned)
            return;
        const std::string longPath = path + "/" + std::string(5000, 'x') + ".txt";
        const std::string withZero = path + std::string(1, '\0') + "after.txt";
        auto set = [&](const void* data, int32_t size) {
            const int32_t answer = callAt<int32_t>(returned, at::string::setBytes, data, size);
            check(answer == gmpi::MpResultOk || answer == gmpi::MpResultFail, "setBytes answered a wrong code");
            return answer;
        };
        auto setText = [&](const std::string& text) { return set(text.data(), static_cast<int32_t>(text.size())); };
        switch (how % 9)
        {
        case 0: setText(path); break;
        case 1: setText("ignored.txt"), setText(path); break; // set twice: the second counts
        case 2: check(set(nullptr, 0) == gmpi::MpResultOk, "setBytes of nothing failed"); break;
        case 3: check(set(path.data(), -5) == gmpi::MpResultOk, "setBytes with a negative size failed"); break;
        case 4: setText(withZero); break;
        case 5: setText(longPath); break;
        case 6: break; // leaves the string as it was
        case 7: {
            // Reads back what it wrote, as the string's contract says.
            setText(path);
            const int32_t count = callAt<int32_t>(returned, at::string::byteCount);
            const char* bytes = callAt<const char*>(returned, at::string::bytes);
            check(count == static_cast<int32_t>(path.size()) && bytes && std::string(bytes, static_cast<size_t>(count)) == path &&
                      bytes[count] == '\0',
                  "the module's string does not hold what was set");
            break;
        }
        default: {
            void* again = nullptr;
            const int32_t answer = callAt<int32_t>(returned, at::unknown::queryInterface, &gmpi::MP_IID_RETURNSTRING, &again);
            check(answer == gmpi::MpResultOk && again == returned, "the module's string does not answer IString");
            setText(path);
        }
        }
    }
};

class AnsweringPicker final : public IMpFilePicker
{
public:
    // How this dialog goes.
    int32_t presetAnswer = gmpi::MpResultOk;
    int32_t showAnswer = gmpi::MpResultOk;
    uint8_t completion = 0; // 0 inside show, 1 twice inside show, 2 held, 3 never
    int32_t completionResult = gmpi::MpResultOk;
    StringAnswer chosen;

    int32_t count = 1;
    bool usedAfterRelease = false;
    bool releasedBelowZero = false;
    gmpi_gui::ICompletionCallback* held = nullptr;

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        note();
        if (!returnInterface)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        if (iid != gmpi::MP_IID_UNKNOWN)
            return gmpi::MpResultUnsupported;
        *returnInterface = this;
        ++count;
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL addRef() noexcept override
    {
        note();
        return ++count;
    }
    int32_t MP_STDCALL release() noexcept override
    {
        if (count <= 0)
            releasedBelowZero = true;
        return --count;
    }
    int32_t MP_STDCALL addFileType(const char*, const char*) noexcept override { return note(), presetAnswer; }
    int32_t MP_STDCALL presetFileName(const char*) noexcept override { return note(), presetAnswer; }
    int32_t MP_STDCALL presetFolder(const char*) noexcept override { return note(), presetAnswer; }
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* callback) noexcept override
    {
        note();
        if (!callback)
            return gmpi::MpResultFail;
        switch (completion % 4)
        {
        case 0: callback->notifyCompletion(completionResult); break;
        case 1: callback->notifyCompletion(completionResult), callback->notifyCompletion(completionResult); break;
        case 2: held = callback, callback->addRef(); break;
        default: break; // the host forgets it
        }
        return showAnswer;
    }
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override
    {
        note();
        chosen.fill(returnPath);
        return chosen.result;
    }

    // Completes a held dialog, once or twice; the host's reference on the
    // callback is given back after.
    void complete(int32_t result, bool twice)
    {
        gmpi_gui::ICompletionCallback* callback = held;
        if (!callback)
            return;
        held = nullptr;
        callback->notifyCompletion(result);
        if (twice)
            callback->notifyCompletion(result);
        callback->release();
    }

private:
    void note()
    {
        if (count <= 0)
            usedAfterRelease = true;
    }
};

class AnsweringHost final : public mpsdk::host::UiHost2Defaults, public IMpDialogProvider
{
public:
    int32_t writeAnswer = gmpi::MpResultOk;
    int32_t queryAnswer = gmpi::MpResultOk;
    uint8_t dialogKind = 0; // 0 refuses, 1 success with no dialog, else a dialog
    AnsweringPicker nextPicker;
    StringAnswer resource;
    // Called after each write the module makes, with the depth of nesting.
    std::function<void(int depth)> onWrite;
    // A held dialog completed from inside the next write.
    bool completeInsideNextWrite = false;

    std::vector<std::unique_ptr<AnsweringPicker>> pickers;

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (!returnInterface)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UI_HOST2 || iid == gmpi::MP_IID_UNKNOWN)
            *returnInterface = static_cast<IMpUiHost2*>(this);
        else if (iid == gmpi::MP_IID_DIALOG_PROVIDER)
            *returnInterface = static_cast<IMpDialogProvider*>(this);
        else
            return gmpi::MpResultUnsupported;
        // A host may answer any code with its pointer; only the pointer counts.
        return queryAnswer;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }

    int32_t MP_STDCALL writePinValue(int32_t, int32_t size, const void* data, int32_t) noexcept override
    {
        check(size >= 0 && (size == 0 || data), "the module sent a value with a wrong count or no bytes");
        ++depth;
        if (completeInsideNextWrite)
        {
            completeInsideNextWrite = false;
            for (auto& picker : pickers)
                picker->complete(gmpi::MpResultOk, false);
        }
        if (onWrite)
            onWrite(depth);
        --depth;
        return writeAnswer;
    }
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override
    {
        check(fileName && resourceType, "the module asked for a resource without a name or type");
        resource.fill(returnFullPath);
        return resource.result;
    }
    int32_t MP_STDCALL newFileDialog(int32_t, IMpFilePicker** returnFileDialog) noexcept override
    {
        if (!returnFileDialog)
            return gmpi::MpResultFail;
        *returnFileDialog = nullptr;
        switch (dialogKind % 3)
        {
        case 0: return gmpi::MpResultFail;
        case 1: return gmpi::MpResultOk; // and no dialog
        default: break;
        }
        pickers.push_back(std::make_unique<AnsweringPicker>(nextPicker));
        pickers.back()->count = 1;
        pickers.back()->held = nullptr;
        *returnFileDialog = pickers.back().get();
        return gmpi::MpResultOk;
    }

    // The object has ended: held dialogs are let go without a word.
    void abandonAll()
    {
        for (auto& picker : pickers)
            picker->held = nullptr;
    }

private:
    int depth = 0;
};

// --- A first-generation object --------------------------------------------
//
// The textfile module's class is of the second generation; this class of the
// fuzzer's own, on MpGuiBase, brings the first generation's table, host
// hand-over and pin routing into reach. Its pins echo: a text, a bool and
// an int, each sent back when it changes.

class FirstGenerationEcho final : public MpGuiBase
{
public:
    FirstGenerationEcho()
    {
        registerPin(0, text, &FirstGenerationEcho::onText);
        registerPin(1, flag, &FirstGenerationEcho::onFlag);
        registerPin(2, number, &FirstGenerationEcho::onNumber);
        registerPin(3, echoedText);
        registerPin(4, echoedFlag);
        registerPin(5, echoedNumber);
    }

private:
    // Each text also goes to the developer's messages, so that their
    // reading meets kept, cut and dropped messages.
    void onText()
    {
        echoedText.assign(text.value);
        gmpi_sdk::tellDeveloper(gmpi_sdk::wideToUtf8(text.value));
    }
    void onFlag() { echoedFlag.assign(!flag.value); }
    void onNumber() { echoedNumber.assign(number.value + 1); }

    StringGuiPin text;
    MpGuiPin<bool> flag;
    MpGuiPin<int> number;
    StringGuiPin echoedText;
    MpGuiPin<bool> echoedFlag;
    MpGuiPin<int> echoedNumber;
};

gmpi::IMpUnknown* createFirstGenerationEcho()
{
    return static_cast<gmpi::IMpUserInterface*>(new FirstGenerationEcho);
}
const gmpi_sdk::ClassRegistration firstGenerationRegistration{2, u"Fuzz-First Generation Echo",
                                                              &createFirstGenerationEcho};

// The first-generation host: IMpUiHost alone, writes answered as told.
class FirstGenerationHost final : public IMpUiHost
{
public:
    int32_t writeAnswer = gmpi::MpResultOk;
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (!returnInterface)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        if (iid != gmpi::MP_IID_UI_HOST && iid != gmpi::MP_IID_UNKNOWN)
            return gmpi::MpResultUnsupported;
        *returnInterface = this;
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL writePinValue(int32_t, int32_t size, const void* data, int32_t) noexcept override
    {
        check(size >= 0 && (size == 0 || data), "the module sent a value with a wrong count or no bytes");
        return writeAnswer;
    }
};

// --- One run --------------------------------------------------------------

class Run
{
public:
    Run()
    {
        hosts[1].offersDialogProvider = false;
        hosts[2].dialogs.deliversDialogs = false;
        hosts[3].answersUiHost2 = false;
        for (auto& host : hosts)
            watch(host);
        watch(checkHost);
    }

    void start()
    {
        void* unknown = nullptr;
        check(MP_GetFactory(&unknown) == gmpi::MpResultOk && unknown, "MP_GetFactory gave no factory");
        check(callAt<int32_t>(unknown, at::unknown::queryInterface, &gmpi::MP_IID_FACTORY2, &factory) == gmpi::MpResultOk,
              "the factory does not answer IMpFactory2");
        check(callAt<int32_t>(factory, at::factory::createInstance2, u"Orvik-Text File", int32_t{2}, &object) ==
                      gmpi::MpResultOk &&
                  object,
              "createInstance2 made no TextFileGui");
    }

    void play(Script& script)
    {
        for (int steps = 0; script.more() && steps < 400; ++steps)
            step(script);
    }

    // The object, given a well-behaved host, still saves and loads.
    void checkStillWorks()
    {
        reentryPin = -1;
        check(attach(&checkHost) == gmpi::MpResultOk, "attachHost of a full host failed");
        // Both buttons up; a release here shows a dialog that cancels.
        button(3, false);
        button(2, false);

        const std::u16string savedText = u"saved \u00E9\u20AC\r\nline 2";
        setText(savedText);
        const std::string saveTo = scratchPath("check-save.txt");
        fs::remove(saveTo);
        checkHost.clearWrites();
        button(3, true);
        checkHost.dialogs.script(DialogScript::confirm(saveTo));
        button(3, false);
        check(readFile(saveTo) == savedForm(gmpi_sdk::wideToUtf8(savedText)), "a save after the script wrote the wrong bytes");
        const auto pulse = checkHost.writesTo(4);
        check((pulse.size() == 2 && pulse[0].asBool() && !pulse[1].asBool()) ||
                  (pulse.size() == 1 && !pulse[0].asBool()),
              "a save after the script sent no save-done pulse");

        // A save that cannot write sends no pulse.
        button(3, true);
        checkHost.dialogs.script(DialogScript::confirm(scratchPath("missing/check.txt")));
        checkHost.clearWrites();
        button(3, false);
        check(checkHost.writesTo(4).empty(), "a save that wrote nothing sent a save-done pulse");

        const std::u16string loadedText = u"loaded \u00FC\u00DF\nok";
        const std::string loadFrom = scratchPath("check-load.txt");
        writeFile(loadFrom, gmpi_sdk::wideToUtf8(loadedText));
        checkHost.clearWrites();
        button(2, true);
        checkHost.dialogs.script(DialogScript::confirm(loadFrom));
        button(2, false);
        const auto text = checkHost.writesTo(0);
        check(!text.empty() && text.back().asText() == loadedText, "a load after the script did not send the text");

        // A file that is not UTF-8 changes nothing.
        const std::string badFile = scratchPath("check-bad.txt");
        writeFile(badFile, "caf\xE9 \xC0\x80");
        checkHost.clearWrites();
        button(2, true);
        checkHost.dialogs.script(DialogScript::confirm(badFile));
        button(2, false);
        check(checkHost.writesTo(0).empty(), "a load of bytes that are not UTF-8 sent a text");

        // The text read last is what a save writes next.
        const std::string saveAgain = scratchPath("check-save-2.txt");
        button(3, true);
        checkHost.dialogs.script(DialogScript::confirm(saveAgain));
        button(3, false);
        check(readFile(saveAgain) == savedForm(gmpi_sdk::wideToUtf8(loadedText)), "a save after a load wrote the wrong bytes");
        check(checkHost.dialogs.referencesHeld() == 0, "a confirmed dialog was not released");
    }

    void finish()
    {
        releaseHeldCallbacks();
        for (; extraReferences > 0; --extraReferences)
            check(callAt<int32_t>(object, at::unknown::release) == extraReferences, "release answered a wrong count");
        check(callAt<int32_t>(object, at::unknown::release) == 0, "the last release did not destroy the object");
        object = nullptr;
        checkTheAnsweringDialogs();

        for (auto* host : allHosts())
            for (const auto& picker : host->dialogs.pickers())
            {
                check(picker->references() == 0, "a file picker's count is not back at 0");
                check(picker->record().releasesBelowZero == 0, "a file picker was released below 0");
                check(!picker->record().usedAfterRelease, "a file picker was used after its release");
            }
    }

private:
    ScriptedHost hosts[4];
    ScriptedHost checkHost;
    EmptyHandedHost emptyHanded;
    void* factory = nullptr;
    void* object = nullptr;
    int32_t extraReferences = 0;
    // What the object's file-name pin holds, as far as a host can tell.
    std::u16string fileNameMirror;
    // A re-entrant host: after a write to this pin, one nested call.
    int32_t reentryPin = -1;
    int32_t reentryTarget = 0;
    std::vector<uint8_t> reentryValue;
    bool reentering = false;

    std::vector<ScriptedHost*> allHosts()
    {
        return {&hosts[0], &hosts[1], &hosts[2], &hosts[3], &checkHost};
    }

    void watch(ScriptedHost& host)
    {
        host.onWrite = [this](const PinWrite& write) {
            if (write.pin == 1)
                fileNameMirror = write.asText();
            if (write.pin != reentryPin || reentering || object == nullptr)
                return;
            reentering = true;
            reentryPin = -1;
            deliver(reentryTarget, reentryValue);
            update(reentryTarget);
            reentering = false;
        };
    }

    int32_t attach(gmpi::IMpUnknown* host)
    {
        const int32_t result = callAt<int32_t>(object, at::userInterface2::attachHost, host);
        checkResultCode(result);
        return result;
    }

    int32_t deliver(int32_t pin, const std::vector<uint8_t>& bytes)
    {
        const int32_t result = callAt<int32_t>(object, at::userInterface2::receivePinValue, pin, int32_t{0},
                                               static_cast<int32_t>(bytes.size()),
                                               static_cast<const void*>(bytes.empty() ? nullptr : bytes.data()));
        check(result == (pin >= 0 && pin < pinCount ? gmpi::MpResultOk : gmpi::MpResultFail),
              "receivePinValue answered a wrong code");
        if (pin == 1)
            noteFileName(bytes, bytes.size());
        return result;
    }

    // The file-name pin keeps the first count / 2 units delivered.
    void noteFileName(const std::vector<uint8_t>& bytes, size_t count)
    {
        fileNameMirror.assign(count / 2, u'\0');
        for (size_t i = 0; i < fileNameMirror.size(); ++i)
            fileNameMirror[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }

    void update(int32_t pin, int32_t tag = 0)
    {
        // A load trigger reads the file-name pin: keep it inside the scratch
        // folder.
        if (pin == 5 && !confined(fileNameMirror))
            deliver(1, rawOfUtf8(chosenPath(0)));
        const int32_t result = callAt<int32_t>(object, at::userInterface2::onPinUpdate, pin, tag);
        check(result == (pin >= 0 && pin < pinCount ? gmpi::MpResultOk : gmpi::MpResultFail),
              "onPinUpdate answered a wrong code");
    }

    void button(int32_t pin, bool down)
    {
        deliver(pin, testing_host::rawBool(down));
        update(pin);
    }

    void setText(const std::u16string& text)
    {
        deliver(0, testing_host::rawText(text));
        update(0);
    }

    ScriptedHost& hostFor(uint8_t which) { return hosts[which % 4]; }

    // any raw value, any count
    void anyRawValue(Script& script)
    {
        const int32_t pin = script.pinIndex();
        const int32_t tag = script.int32();
        const uint8_t form = script.byte();
        std::vector<uint8_t> bytes = script.bytes(64);
        int32_t count = static_cast<int32_t>(bytes.size());
        const void* data = bytes.empty() ? nullptr : bytes.data();
        if (form % 4 == 1)
            count = 0;
        else if (form % 4 == 2)
            count = -1 - (script.int32() & 0x7FFFFFFF); // negative: nothing is read, and it fails
        else if (form % 4 == 3)
            data = nullptr, count = 0;
        const int32_t result = callAt<int32_t>(object, at::userInterface2::receivePinValue, pin, tag, count, data);
        check(result == (pin >= 0 && pin < pinCount && count >= 0 ? gmpi::MpResultOk : gmpi::MpResultFail),
              "receivePinValue answered a wrong code");
        if (pin == 1 && count >= 0)
            noteFileName(bytes, static_cast<size_t>(count));
    }

    void anyUpdate(Script& script)
    {
        const int32_t pin = script.pinIndex();
        update(pin, script.int32());
    }

    void pressOrReleaseAButton(Script& script)
    {
        const int32_t pin = 2 + script.byte() % 2;
        button(pin, script.byte() % 2 != 0);
    }

    void changeTheLoadTrigger(Script& script)
    {
        deliver(5, testing_host::rawInt(static_cast<int8_t>(script.byte())));
        update(5);
    }

    void chooseAFileName(Script& script)
    {
        deliver(1, rawOfUtf8(chosenPath(script.byte())));
        update(1);
    }

    void anyText(Script& script)
    {
        deliver(0, script.bytes(64));
        update(0);
    }

    void attachAHost(Script& script)
    {
        const uint8_t which = script.byte() % 6;
        const int32_t result = which < 4 ? attach(&hosts[which]) : attach(which == 4 ? &emptyHanded : nullptr);
        check(result == (which < 3 ? gmpi::MpResultOk : gmpi::MpResultUnsupported),
              "attachHost answered a wrong code");
    }

    void scriptADialog(Script& script)
    {
        ScriptedHost& host = hostFor(script.byte());
        const uint8_t kind = script.byte();
        const std::string path = chosenPath(script.byte());
        switch (kind % 4)
        {
        case 0: host.dialogs.script(DialogScript::confirm(path)); break;
        case 1: host.dialogs.script(DialogScript::cancel(script.int32())); break;
        case 2: host.dialogs.script(DialogScript::hold(path)); break;
        default: {
            DialogScript silent = DialogScript::confirm(path);
            silent.writesPath = false;
            host.dialogs.script(silent);
        }
        }
    }

    // complete a held dialog, possibly one the object let go
    void completeAHeldDialog(Script& script)
    {
        std::vector<testing_host::ScriptedFilePicker*> held;
        for (auto* host : allHosts())
            for (const auto& picker : host->dialogs.pickers())
                if (picker->heldCompletion())
                    held.push_back(picker.get());
        const uint8_t which = script.byte();
        const uint8_t how = script.byte();
        if (held.empty())
            return;
        auto* picker = held[which % held.size()];
        if (how % 2 == 0)
            picker->confirm(chosenPath(script.byte()));
        else
            picker->complete(script.int32());
    }

    void addAReference(Script&)
    {
        ++extraReferences;
        check(callAt<int32_t>(object, at::unknown::addRef) == 1 + extraReferences, "addRef answered a wrong count");
    }

    void releaseAReference(Script&)
    {
        if (extraReferences > 0)
        {
            check(callAt<int32_t>(object, at::unknown::release) == extraReferences, "release answered a wrong count");
            --extraReferences;
        }
    }

    void askForAnInterface(Script& script)
    {
        static const gmpi::MpGuid known[] = {gmpi::MP_IID_UNKNOWN,      gmpi::MP_IID_GUI_PLUGIN2,
                                             gmpi::MP_IID_GUI_PLUGIN2B, gmpi::MP_IID_GUI_PLUGIN,
                                             gmpi::MP_IID_LEGACY_INITIALIZATION};
        gmpi::MpGuid iid{};
        const uint8_t which = script.byte();
        if (which % 8 < 5)
        {
            iid = known[which % 8];
            if (which >= 8) // one byte off
                reinterpret_cast<uint8_t*>(&iid)[script.byte() % 16] ^= 1 + script.byte() % 255;
        }
        else
        {
            for (size_t i = 0; i < sizeof iid; ++i)
                reinterpret_cast<uint8_t*>(&iid)[i] = script.byte();
        }
        void* answered = reinterpret_cast<void*>(1);
        const int32_t result = callAt<int32_t>(object, at::unknown::queryInterface, &iid, &answered);
        const bool answers = iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_GUI_PLUGIN2 ||
                             iid == gmpi::MP_IID_GUI_PLUGIN2B;
        if (answers)
        {
            check(result == gmpi::MpResultOk && answered == object, "queryInterface refused its own interface");
            check(callAt<int32_t>(object, at::unknown::release) == 1 + extraReferences, "release after a query");
        }
        else
        {
            check(result == gmpi::MpResultUnsupported && answered == nullptr,
                  "queryInterface answered an unknown identifier");
        }
    }

    void callAReservedOperation(Script& script)
    {
        const int position = at::userInterface2::reservedE + script.byte() % 6; // 4..9, skipping 5
        if (position == at::userInterface2::receivePinValue)
            return;
        const int32_t result = callAt<int32_t>(object, position);
        check(result == (position == at::userInterface2::reservedE ? gmpi::MpResultOk : gmpi::MpResultFail),
              "a reserved operation answered a wrong code");
    }

    // the host finds a text resource under a short name
    void offerATextResource(Script& script)
    {
        ScriptedHost& host = hostFor(script.byte());
        const std::string path = chosenPath(script.byte());
        const bool exact = script.byte() % 2 == 0;
        host.resourcePaths[{fileNameOfPath(path), "Text"}] = exact ? path : path + "x";
    }

    // any bytes in a file the dialogs may choose
    void writeAFile(Script& script)
    {
        const std::string path = chosenPath(script.byte());
        const std::vector<uint8_t> bytes = script.bytes(128);
        if (path.empty() || path.find("missing") != std::string::npos || path == scratchPath("sub") ||
            path.back() == '/')
            return;
        writeFile(path, std::string(bytes.begin(), bytes.end()));
    }

    // the factory, with and without a host object
    void useTheFactory(Script& script)
    {
        const uint8_t which = script.byte();
        void* other = nullptr;
        int32_t result;
        if (which % 3 == 0)
        {
            int32_t version = 0;
            char16_t text[40] = {};
            result = callAt<int32_t>(factory, at::factory::getSdkInfo, &version, static_cast<int32_t>(script.byte() % 41),
                                     static_cast<char16_t*>(text));
            checkResultCode(result);
            return;
        }
        gmpi::IMpUnknown* hostObject = which % 3 == 1 ? static_cast<gmpi::IMpUnknown*>(&hosts[3]) : &emptyHanded;
        result = which % 2 ? callAt<int32_t>(factory, at::factory::createInstance, u"Orvik-Text File", int32_t{2}, hostObject,
                                             &other)
                           : callAt<int32_t>(factory, at::factory::createInstance2, u"Orvik-Text File", int32_t{2}, &other);
        check(result == gmpi::MpResultOk && other, "the factory made no second object");
        check(callAt<int32_t>(other, at::unknown::release) == 0, "a second object outlived its one reference");
    }

    // a host that answers a write with a nested call
    void reenterOnAWrite(Script& script)
    {
        reentryPin = script.byte() % pinCount;
        reentryTarget = script.byte() % pinCount;
        reentryValue = script.bytes(16);
    }

    // --- Steps with the answering host, the factory's whole surface, the
    // --- diagnostics and the first generation (see "A host that answers
    // --- anything" above).

    AnsweringHost answering;
    int reentryDepth = 0;
    int32_t reentryTargetPin = 0;

    static int32_t anyResult(uint8_t which)
    {
        static const int32_t results[] = {gmpi::MpResultOk, gmpi::MpResultFail, gmpi::MpResultUnsupported, 1, INT32_MIN};
        return results[which % std::size(results)];
    }

    void attachTheAnsweringHost(Script& script)
    {
        answering.queryAnswer = anyResult(script.byte());
        check(attach(static_cast<IMpUiHost2*>(&answering)) == gmpi::MpResultOk, "attachHost refused a host that yields IMpUiHost2");
    }

    void chooseTheAnsweringHostsAnswers(Script& script)
    {
        answering.writeAnswer = anyResult(script.byte());
        answering.dialogKind = script.byte();
        AnsweringPicker& next = answering.nextPicker;
        next.presetAnswer = anyResult(script.byte());
        next.showAnswer = anyResult(script.byte());
        next.completion = script.byte();
        next.completionResult = anyResult(script.byte());
        next.chosen = StringAnswer{anyResult(script.byte()), script.byte(), chosenPath(script.byte())};
        answering.resource = StringAnswer{anyResult(script.byte()), script.byte(), chosenPath(script.byte())};
        if (answering.resource.how % 2 == 0)
            answering.resource.path = fileNameOfPath(answering.resource.path);
    }

    // A held dialog of the answering host completes now: once or twice, with
    // any result, or from inside the next value the module sends.
    void completeAnAnsweringDialog(Script& script)
    {
        const uint8_t how = script.byte();
        if (how % 4 == 3)
        {
            answering.completeInsideNextWrite = true;
            return;
        }
        const int32_t result = anyResult(script.byte());
        for (auto& picker : answering.pickers)
            if (picker->held)
            {
                picker->complete(result, how % 4 == 1);
                if (how % 4 != 2)
                    break;
            }
    }

    // After each value the module sends, the answering host calls back into
    // the object, nested up to the depth chosen.
    void reenterToAnyDepth(Script& script)
    {
        reentryDepth = script.byte() % 9;
        reentryTargetPin = script.byte() % pinCount;
        const std::vector<uint8_t> value = script.bytes(8);
        answering.onWrite = [this, value](int depth) {
            if (depth > reentryDepth || object == nullptr)
                return;
            deliver(reentryTargetPin, value);
            update(reentryTargetPin);
        };
    }

    // A value of a size up to megabytes, around 2 MiB where the conversions
    // ask for large pages; text pin 0 mostly.
    void sendALargeValue(Script& script)
    {
        static const size_t sizes[] = {65, 127, 4096, 65537, (size_t{1} << 20) + 1, (size_t{2} << 20) - 2,
                                       size_t{2} << 20, (size_t{2} << 20) + 2, size_t{3} << 20};
        const size_t size = sizes[script.byte() % std::size(sizes)];
        const int32_t pin = script.byte() % 8 < 6 ? 0 : script.pinIndex();
        std::vector<uint8_t> bytes = script.bytes(4);
        if (bytes.empty())
            bytes.push_back('a');
        // The pattern doubled up to the size (whole copies, not a loop over
        // every byte, which the fuzzer's instrumentation would slow down).
        bytes.reserve(2 * size);
        while (bytes.size() < size)
            bytes.insert(bytes.end(), bytes.begin(), bytes.end());
        bytes.resize(size);
        deliver(pin, bytes);
        update(pin);
    }

    // The factory as a host may use it: unknown classes, null and negative
    // arguments, queries for anything, and a second object alive beside the
    // first one, driven and released.
    void useTheWholeFactory(Script& script)
    {
        const uint8_t which = script.byte();
        const uint8_t id = script.byte();
        std::u16string unknownId;
        for (uint8_t i = 0, n = script.byte() % 12; i < n; ++i)
            unknownId.push_back(static_cast<char16_t>(script.byte() | script.byte() << 8));
        const char16_t* ids[] = {u"Orvik-Text File", u"", unknownId.c_str(), u"orvik-text file", u"Orvik-Text File "};
        const char16_t* classId = ids[id % std::size(ids)];
        const bool known = id % std::size(ids) == 0;
        static const int32_t subTypes[] = {2, 0, 1, 3, -2, INT32_MIN, INT32_MAX};
        const int32_t subType = subTypes[script.byte() % std::size(subTypes)];
        void* made = reinterpret_cast<void*>(1);
        int32_t result;
        switch (which % 5)
        {
        case 0: result = callAt<int32_t>(factory, at::factory::createInstance2, classId, subType, &made); break;
        case 1:
            result = callAt<int32_t>(factory, at::factory::createInstance, classId, subType,
                                     static_cast<gmpi::IMpUnknown*>(static_cast<IMpUiHost2*>(&answering)), &made);
            break;
        case 2: result = callAt<int32_t>(factory, at::factory::createInstance, classId, subType,
                                         static_cast<gmpi::IMpUnknown*>(nullptr), &made);
            break;
        case 3: {
            gmpi::MpGuid iid{};
            for (size_t i = 0; i < sizeof iid; ++i)
                reinterpret_cast<uint8_t*>(&iid)[i] = script.byte();
            if (script.byte() % 2)
                iid = gmpi::MP_IID_FACTORY;
            void* answered = reinterpret_cast<void*>(1);
            result = callAt<int32_t>(factory, at::unknown::queryInterface, &iid, &answered);
            check(result == (answered ? gmpi::MpResultOk : gmpi::MpResultUnsupported), "the factory's query answered a wrong code");
            check(callAt<int32_t>(factory, at::unknown::queryInterface, &iid, static_cast<void**>(nullptr)) ==
                      gmpi::MpResultFail,
                  "the factory's query with no out-pointer did not fail");
            return;
        }
        default: {
            int32_t version = 0;
            char16_t text[64];
            const int32_t capacity = static_cast<int32_t>(script.byte() % 70) - 5;
            result = callAt<int32_t>(factory, at::factory::getSdkInfo, &version, capacity > 64 ? 64 : capacity,
                                     static_cast<char16_t*>(text));
            check(result == gmpi::MpResultOk || result == gmpi::MpResultFail, "getSdkInfo answered a wrong code");
            if (capacity > 0)
                check(std::char_traits<char16_t>::find(text, static_cast<size_t>(capacity > 64 ? 64 : capacity), u'\0'),
                      "getSdkInfo left its text without a terminator");
            return;
        }
        }
        const bool created = known && subType == 2;
        check(result == (created ? gmpi::MpResultOk : gmpi::MpResultUnsupported) ||
                  (created && result == gmpi::MpResultFail),
              "the factory answered a wrong code for a class");
        check((result == gmpi::MpResultOk) == (made != nullptr), "the factory's answer and its object disagree");
        if (!made)
            return;
        // A second object alive beside the first: a text, a save, gone.
        void* second = made;
        check(callAt<int32_t>(second, at::userInterface2::attachHost,
                              static_cast<gmpi::IMpUnknown*>(static_cast<IMpUiHost2*>(&answering))) == gmpi::MpResultOk,
              "a second object refused the host");
        const std::vector<uint8_t> text = testing_host::rawText(u"second");
        callAt<int32_t>(second, at::userInterface2::receivePinValue, int32_t{0}, int32_t{0},
                        static_cast<int32_t>(text.size()), static_cast<const void*>(text.data()));
        callAt<int32_t>(second, at::userInterface2::onPinUpdate, int32_t{0}, int32_t{0});
        for (const bool down : {true, false})
        {
            const std::vector<uint8_t> button = testing_host::rawBool(down);
            callAt<int32_t>(second, at::userInterface2::receivePinValue, int32_t{3}, int32_t{0}, int32_t{1},
                            static_cast<const void*>(button.data()));
            callAt<int32_t>(second, at::userInterface2::onPinUpdate, int32_t{3}, int32_t{0});
        }
        releaseHeldCallbacks();
        check(callAt<int32_t>(second, at::unknown::release) == 0, "a second object outlived its one reference");
    }

    // The factory's diagnostics, read as a host reads them, with any index
    // and capacity.
    void readTheDiagnostics(Script& script)
    {
        void* diagnostics = nullptr;
        check(callAt<int32_t>(factory, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DIAGNOSTICS, &diagnostics) ==
                      gmpi::MpResultOk &&
                  diagnostics,
              "the factory does not answer its diagnostics");
        int32_t count = -1;
        check(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getRegistrationProblemCount, &count) ==
                      gmpi::MpResultOk &&
                  count >= 0,
              "getRegistrationProblemCount failed");
        check(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getRegistrationProblemCount,
                              static_cast<int32_t*>(nullptr)) == gmpi::MpResultFail,
              "getRegistrationProblemCount with no out-pointer did not fail");
        int32_t failures = -1;
        check(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getFailureCount, &failures) == gmpi::MpResultOk &&
                  failures >= lastFailureCount,
              "the count of contained failures went down");
        lastFailureCount = failures;

        constexpr int32_t room = gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY + 8;
        char text[room + 8];
        std::memset(text, 0x5A, sizeof text);
        const int32_t capacity = static_cast<int32_t>(script.byte() % (room + 4)) - 3;
        const int32_t index = script.byte() % 4 == 0 ? script.int32() : script.byte() % (count + 2);
        const bool nullText = script.byte() % 9 == 0;
        const int32_t answer =
            script.byte() % 2
                ? callAt<int32_t>(diagnostics, at::moduleDiagnostics::getRegistrationProblem, index,
                                  capacity > room ? room : capacity, nullText ? static_cast<char*>(nullptr) : text)
                : callAt<int32_t>(diagnostics, at::moduleDiagnostics::getLastFailure, capacity > room ? room : capacity,
                                  nullText ? static_cast<char*>(nullptr) : text);
        check(answer == gmpi::MpResultOk || answer == gmpi::MpResultFail, "a diagnostic operation answered a wrong code");
        const int32_t used = capacity > room ? room : capacity;
        if (nullText || used <= 0)
            check(answer == gmpi::MpResultFail, "a diagnostic text with no room was answered MpResultOk");
        for (int32_t i = std::max(used, 0); i < static_cast<int32_t>(sizeof text); ++i)
            check(text[i] == 0x5A, "a diagnostic operation wrote past the capacity it was given");
        if (!nullText && used > 0)
            check(std::memchr(text, '\0', static_cast<size_t>(used)) != nullptr, "a diagnostic text has no terminator");
    }

    // What the factory tells of its classes and pins, read as a host reads
    // it: any class and pin number, any capacity, null out-pointers. Each
    // operation answers MpResultOk for a number in range with every out
    // pointer given and MpResultFail otherwise; a text is never written past
    // its capacity, is terminated, and answers its whole length when it fits.
    void readTheDescription(Script& script)
    {
        void* description = nullptr;
        check(callAt<int32_t>(factory, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DESCRIPTION, &description) ==
                      gmpi::MpResultOk &&
                  description,
              "the factory does not describe its classes");
        namespace d = at::moduleDescription;
        int32_t classes = -1;
        check(callAt<int32_t>(description, d::getClassCount, &classes) == gmpi::MpResultOk && classes >= 2,
              "getClassCount does not count the module's classes");
        check(callAt<int32_t>(description, d::getClassCount, static_cast<int32_t*>(nullptr)) == gmpi::MpResultFail,
              "getClassCount with no out-pointer did not fail");

        const int32_t classIndex = script.byte() % 4 == 0 ? script.int32() : script.byte() % (classes + 2);
        const bool classInRange = classIndex >= 0 && classIndex < classes;
        int32_t subType = -1, generation = -1, drawing = -1, pins = 0;
        const bool nullOut = script.byte() % 7 == 0;
        const int32_t classAnswer = callAt<int32_t>(description, d::getClass, classIndex, &subType, &generation,
                                                    nullOut ? static_cast<int32_t*>(nullptr) : &drawing, &pins);
        check(classAnswer == (classInRange && !nullOut ? gmpi::MpResultOk : gmpi::MpResultFail),
              "getClass answered a wrong code");
        if (classInRange && nullOut)
            check(callAt<int32_t>(description, d::getClass, classIndex, &subType, &generation, &drawing, &pins) ==
                      gmpi::MpResultOk,
                  "getClass failed for a class in range");
        if (classInRange)
            check(generation >= gmpi::MP_GENERATION_UNKNOWN && generation <= gmpi::MP_GENERATION_SECOND &&
                      (drawing & ~7) == 0 && pins >= 0,
                  "getClass answered a generation, drawing or pin count no host knows");
        else
            pins = 0;

        constexpr int32_t room = 80;
        char16_t identifier[room + 8];
        std::fill(std::begin(identifier), std::end(identifier), char16_t{0x5A5A});
        const int32_t identifierCapacity = static_cast<int32_t>(script.byte() % (room + 4)) - 3;
        const int32_t usedIdentifier = std::min(identifierCapacity, room);
        int32_t length = -1;
        const bool nullIdentifier = script.byte() % 9 == 0;
        const int32_t identifierAnswer =
            callAt<int32_t>(description, d::getClassIdentifier, classIndex, usedIdentifier,
                            nullIdentifier ? static_cast<char16_t*>(nullptr) : identifier, &length);
        checkDescribedText(identifierAnswer, classInRange && !nullIdentifier, identifier, usedIdentifier,
                           sizeof identifier / sizeof identifier[0], length);

        const int32_t pinNumber = script.byte() % 4 == 0 ? script.int32() : script.byte() % (pins + 2);
        const bool pinInRange = classInRange && pinNumber >= 0 && pinNumber < pins;
        int32_t pinIndex = -1, kind = -1, direction = -1;
        const int32_t pinAnswer = callAt<int32_t>(description, d::getPin, classIndex, pinNumber, &pinIndex, &kind,
                                                  &direction);
        check(pinAnswer == (pinInRange ? gmpi::MpResultOk : gmpi::MpResultFail), "getPin answered a wrong code");
        if (pinInRange)
            check((kind == gmpi::MP_PIN_KIND_TEXT || kind == gmpi::MP_PIN_KIND_BOOL || kind == gmpi::MP_PIN_KIND_INT) &&
                      direction >= gmpi::MP_PIN_IN && direction <= gmpi::MP_PIN_IN_OUT,
                  "getPin answered a kind or direction no host knows");

        char name[room + 8];
        std::memset(name, 0x5A, sizeof name);
        const int32_t nameCapacity = static_cast<int32_t>(script.byte() % (room + 4)) - 3;
        const int32_t usedName = std::min(nameCapacity, room);
        const bool nullName = script.byte() % 9 == 0;
        length = -1;
        const int32_t nameAnswer = callAt<int32_t>(description, d::getPinName, classIndex, pinNumber, usedName,
                                                   nullName ? static_cast<char*>(nullptr) : name, &length);
        checkDescribedText(nameAnswer, pinInRange && !nullName, name, usedName, sizeof name, length);
    }

    // A described text: a failure where the call had to fail; else nothing
    // past the capacity, a terminator within it, and, when it answered
    // MpResultOk, the whole text, as long as returnLength says.
    template <class Unit>
    static void checkDescribedText(int32_t answer, bool canSucceed, const Unit* text, int32_t capacity, size_t size,
                                   int32_t length)
    {
        check(answer == gmpi::MpResultOk || answer == gmpi::MpResultFail, "a description answered a wrong code");
        if (!canSucceed || capacity <= 0)
            check(answer == gmpi::MpResultFail, "a description text that had to fail answered MpResultOk");
        const Unit untouched = static_cast<Unit>(sizeof(Unit) == 1 ? 0x5A : 0x5A5A);
        for (size_t i = static_cast<size_t>(std::max(capacity, 0)); i < size; ++i)
            check(text[i] == untouched, "a description wrote past the capacity it was given");
        if (!canSucceed || capacity <= 0)
            return;
        const Unit* end = std::find(text, text + capacity, Unit{0});
        check(end != text + capacity, "a description text has no terminator");
        if (answer == gmpi::MpResultOk)
            check(end - text == length, "a description text that fits is not as long as its length says");
        else
            check(length >= capacity, "a description text was cut though it fits");
    }

    // The messages a module leaves its developer, read as a host reads them:
    // the count never goes down, and a message is never written past the
    // capacity given and is terminated where there is room.
    void readTheDevelopersMessages(Script& script)
    {
        void* diagnostics = nullptr;
        check(callAt<int32_t>(factory, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DIAGNOSTICS2, &diagnostics) ==
                      gmpi::MpResultOk &&
                  diagnostics,
              "the factory does not answer the developer's messages");
        int32_t count = -1;
        check(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getMessageCount, &count) == gmpi::MpResultOk &&
                  count >= lastMessageCount,
              "the count of the developer's messages went down");
        lastMessageCount = count;
        check(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getMessageCount, static_cast<int32_t*>(nullptr)) ==
                  gmpi::MpResultFail,
              "getMessageCount with no out-pointer did not fail");

        constexpr int32_t room = gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY + 8;
        char text[room + 8];
        std::memset(text, 0x5A, sizeof text);
        const int32_t capacity = std::min(static_cast<int32_t>(script.byte() % (room + 4)) - 3, room);
        const int32_t number = script.byte() % 4 == 0 ? script.int32() : script.byte() % (count + 2);
        const bool nullText = script.byte() % 9 == 0;
        const int32_t answer = callAt<int32_t>(diagnostics, at::moduleDiagnostics::getMessage, number, capacity,
                                               nullText ? static_cast<char*>(nullptr) : text);
        check(answer == gmpi::MpResultOk || answer == gmpi::MpResultFail, "getMessage answered a wrong code");
        if (nullText || capacity <= 0 || number < 0 || number >= count)
            check(answer == gmpi::MpResultFail, "getMessage answered MpResultOk for a message it cannot give");
        for (int32_t i = std::max(capacity, 0); i < static_cast<int32_t>(sizeof text); ++i)
            check(text[i] == 0x5A, "getMessage wrote past the capacity it was given");
        if (!nullText && capacity > 0)
            check(std::memchr(text, '\0', static_cast<size_t>(capacity)) != nullptr, "a message has no terminator");
    }

    // A first-generation object: any host (or none) handed over, any value
    // on any pin, the reserved operations, its counts.
    void useAFirstGenerationObject(Script& script)
    {
        FirstGenerationHost firstHost;
        firstHost.writeAnswer = anyResult(script.byte());
        const uint8_t how = script.byte();
        gmpi::IMpUnknown* hostObject = how % 3 == 0 ? nullptr
                                       : how % 3 == 1 ? static_cast<gmpi::IMpUnknown*>(&firstHost)
                                                      : static_cast<gmpi::IMpUnknown*>(&emptyHanded);
        void* made = nullptr;
        const int32_t result = callAt<int32_t>(factory, at::factory::createInstance, u"Fuzz-First Generation Echo",
                                               int32_t{2}, hostObject, &made);
        check(result == (how % 3 == 1 ? gmpi::MpResultOk : gmpi::MpResultFail), "a first-generation object's hand-over answered a wrong code");
        if (!made)
        {
            check(callAt<int32_t>(factory, at::factory::createInstance2, u"Fuzz-First Generation Echo", int32_t{2}, &made) ==
                          gmpi::MpResultOk &&
                      made,
                  "createInstance2 made no first-generation object");
        }
        void* legacy = nullptr;
        check(callAt<int32_t>(made, at::unknown::queryInterface, &gmpi::MP_IID_LEGACY_INITIALIZATION, &legacy) ==
                      gmpi::MpResultOk &&
                  legacy,
              "a first-generation object does not answer its hand-over");
        const int32_t attached = callAt<int32_t>(legacy, at::legacyInitialization::attachHost,
                                                 how % 5 == 0 ? nullptr : static_cast<gmpi::IMpUnknown*>(&firstHost));
        check(attached == (how % 5 == 0 ? gmpi::MpResultFail : gmpi::MpResultOk), "attachHost answered a wrong code");
        for (int i = 0, steps = script.byte() % 8; i < steps; ++i)
        {
            const int32_t pin = script.pinIndex();
            const std::vector<uint8_t> bytes = script.bytes(16);
            const int32_t size = script.byte() % 7 == 0 ? -1 : static_cast<int32_t>(bytes.size());
            const int32_t received = callAt<int32_t>(made, at::userInterface::receivePinValue, pin, int32_t{0}, size,
                                                     static_cast<const void*>(bytes.empty() ? nullptr : bytes.data()));
            check(received == (pin >= 0 && pin < 6 && size >= 0 ? gmpi::MpResultOk : gmpi::MpResultFail),
                  "a first-generation receivePinValue answered a wrong code");
            const int32_t updated = callAt<int32_t>(made, at::userInterface::onPinUpdate, pin, int32_t{0});
            check(updated == (pin >= 0 && pin < 6 ? gmpi::MpResultOk : gmpi::MpResultFail),
                  "a first-generation onPinUpdate answered a wrong code");
            const int reserved = at::userInterface::reservedB + script.byte() % 3;
            check(callAt<int32_t>(made, reserved) == gmpi::MpResultOk, "a reserved operation answered a wrong code");
        }
        check(callAt<int32_t>(legacy, at::unknown::release) == 1, "a release through the hand-over answered a wrong count");
        check(callAt<int32_t>(made, at::unknown::release) == 0, "a first-generation object outlived its one reference");
    }

    int32_t lastFailureCount = 0;
    int32_t lastMessageCount = 0;

    // The host's references on held callbacks go back before the object's
    // last reference does, as the dialog contract asks.
    void releaseHeldCallbacks()
    {
        for (auto& picker : answering.pickers)
            if (picker->held)
            {
                gmpi_gui::ICompletionCallback* callback = picker->held;
                picker->held = nullptr;
                callback->release();
            }
    }

    void checkTheAnsweringDialogs()
    {
        for (const auto& picker : answering.pickers)
        {
            check(picker->count == 0, "a dialog of the answering host is not back at 0");
            check(!picker->releasedBelowZero, "a dialog of the answering host was released below 0");
            check(!picker->usedAfterRelease, "a dialog of the answering host was used after its release");
        }
    }

    // One step of the script: the next byte picks what the host does.
    using Step = void (Run::*)(Script&);
    static constexpr Step steps[] = {
        &Run::anyRawValue,
        &Run::anyUpdate,
        &Run::pressOrReleaseAButton,
        &Run::changeTheLoadTrigger,
        &Run::chooseAFileName,
        &Run::anyText,
        &Run::attachAHost,
        &Run::scriptADialog,
        &Run::completeAHeldDialog,
        &Run::addAReference,
        &Run::releaseAReference,
        &Run::askForAnInterface,
        &Run::callAReservedOperation,
        &Run::offerATextResource,
        &Run::writeAFile,
        &Run::useTheFactory,
        &Run::reenterOnAWrite,
    };

    static constexpr Step answeringSteps[] = {
        &Run::attachTheAnsweringHost,
        &Run::chooseTheAnsweringHostsAnswers,
        &Run::completeAnAnsweringDialog,
        &Run::reenterToAnyDepth,
        &Run::sendALargeValue,
        &Run::useTheWholeFactory,
        &Run::readTheDiagnostics,
        &Run::useAFirstGenerationObject,
        &Run::readTheDescription,
        &Run::readTheDevelopersMessages,
    };

    // Below 0xC0 the steps above, from 0xC0 those of the answering host.
    void step(Script& script)
    {
        const uint8_t which = script.byte();
        if (which < 0xC0)
            (this->*steps[which % std::size(steps)])(script);
        else
            (this->*answeringSteps[which % std::size(answeringSteps)])(script);
    }
};

fs::path startFolder;

// An input that fails stops the fuzzer inside its scratch folder: the
// artifact prefix given relative to where it was started is made absolute,
// and one is given when none was (libFuzzer reads its arguments after this),
// so the failing input is kept where libFuzzer keeps it, never in the
// scratch folder. Corpus folders and inputs are made absolute too.
void makePathArgumentsAbsolute(int& argc, char**& argv)
{
    static std::vector<char*> withPrefix;
    static std::string defaultPrefix = "-artifact_prefix=" + startFolder.string() + "/";
    bool prefixGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-artifact_prefix=", 17) == 0 || std::strncmp(argv[i], "-exact_artifact_path=", 21) == 0)
            prefixGiven = true;
    if (!prefixGiven)
    {
        withPrefix.assign(argv, argv + argc);
        withPrefix.push_back(defaultPrefix.data());
        withPrefix.push_back(nullptr);
        argv = withPrefix.data();
        ++argc;
    }

    static std::vector<std::string> rewritten;
    rewritten.reserve(static_cast<size_t>(argc));
    const std::string prefixFlags[] = {"-artifact_prefix=", "-exact_artifact_path="};
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        std::string flag;
        for (const auto& prefix : prefixFlags)
            if (argument.compare(0, prefix.size(), prefix) == 0)
                flag = prefix;
        if (argument.empty() || (argument[0] == '-' && flag.empty()))
            continue;
        const std::string path = argument.substr(flag.size());
        if (path.empty() || path[0] == '/')
            continue;
        // An artifact prefix may end in a partial file name: keep it as is.
        const bool trailingSlash = path.back() == '/';
        std::string absolute = (fs::current_path() / path).lexically_normal().string();
        if (trailingSlash && absolute.back() != '/')
            absolute += '/';
        rewritten.push_back(flag + absolute);
        argv[i] = rewritten.back().data();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::error_code error;
    startFolder = fs::current_path(error);
    makePathArgumentsAbsolute(*argc, *argv);
    // In memory where the system has a folder for it: saves sync to the disk,
    // and thousands of them a second would make the run about the disk.
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    scratch = base / ("textfile-fuzz-" + std::to_string(getpid()));
    fs::create_directories(scratch, error);
    if (error)
        fail("cannot make the scratch folder");
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    resetScratch();
    std::error_code error;
    fs::current_path(scratch, error);
    if (error)
        fail("cannot enter the scratch folder");
    try
    {
        Script script(data, size);
        Run run;
        run.start();
        run.play(script);
        run.checkStillWorks();
        run.finish();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "host_calls fuzzer: exception out of a call: %s\n", error.what());
        std::abort();
    }
    catch (...)
    {
        fail("exception out of a call");
    }
    fs::current_path(startFolder, error);
    if (error)
        fail("cannot go back to the folder the fuzzer started in");
    return 0;
}
