// A small hand-made module for the validator's tests: a factory with one
// class, "Validate-Fixture" (sub-type 2), a second-generation GUI object with
// a text pin (0), a button (1) whose release shows an open dialog and sends
// the chosen path on pin 0, and an int pin (2).
//
// Built as it is, it keeps every rule and must pass validation; built with
// FIRST_GENERATION, its object is of the first GUI generation and keeps
// every rule too. Built with
// one FAULT_... definition, it breaks exactly one rule, the way a module
// developer's mistake would; the tests check that the validator fails it in
// the right group.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "FixturePlatform.h"

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Factory.h>

namespace
{
#if defined(FAULT_ESCAPED_EXCEPTION)
// The exception a careless module lets out of a host call. The interface's
// operations are noexcept, so it ends the process at that call (std::terminate),
// as it would end a host built against tables that declare it.
void throwFromInside()
{
    throw std::runtime_error("boom");
}
#endif

#if defined(FAULT_GROWS_MEMORY)
char* volatile leaked = nullptr;
#endif

const char16_t classId[] = u"Validate-Fixture";
const char16_t buildText[] = u"validate fixture";

bool sameText(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

bool sameId(const gmpi::MpGuid& a, const gmpi::MpGuid& b)
{
#if defined(FAULT_NEAR_MISS_ACCEPTED)
    return std::memcmp(&a, &b, 15) == 0; // the last byte is never compared
#else
    return a == b;
#endif
}

// The text the host hands back through getChosenPath.
class ChosenPath final : public gmpi::IString
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** out) noexcept override
    {
        *out = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_RETURNSTRING)
        {
            *out = this;
            return gmpi::MpResultOk;
        }
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL setBytes(const void* data, int32_t size) noexcept override
    {
#if defined(FAULT_KEEPS_CHOSEN_BYTES)
        kept = static_cast<const char*>(data); // the host's bytes, read later
        keptSize = size > 0 ? static_cast<size_t>(size) : 0;
#else
        text.assign(static_cast<const char*>(data), size > 0 ? static_cast<size_t>(size) : 0);
#endif
        return gmpi::MpResultOk;
    }
#if defined(FAULT_KEEPS_CHOSEN_BYTES)
    // The text, read from where the host had it (after setBytes returned).
    void readKept() { text.assign(kept ? kept : "", kept ? keptSize : 0); }
    const char* kept = nullptr;
    size_t keptSize = 0;
#else
    void readKept() {}
#endif
    int32_t MP_STDCALL byteCount() noexcept override { return static_cast<int32_t>(text.size()); }
    const char* MP_STDCALL bytes() noexcept override { return text.c_str(); }

    std::string text;
};

class FixtureGui;

// The completion handler: a member of its object, never freed by release.
class Completion final : public gmpi_gui::ICompletionCallback
{
public:
    explicit Completion(FixtureGui& owner) : owner(owner) {}
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** out) noexcept override
    {
        *out = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi_gui::MP_IID_COMPLETION_CALLBACK)
        {
            *out = this;
            ++count;
            return gmpi::MpResultOk;
        }
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return ++count; }
    int32_t MP_STDCALL release() noexcept override { return --count; }
    void MP_STDCALL notifyCompletion(int32_t result) noexcept override;

    int32_t count = 1;

private:
    FixtureGui& owner;
};

class FixtureGui final : public gmpi::IMpUserInterface2B
{
public:
    FixtureGui() : completion(*this) {}
    ~FixtureGui() { dropDialog(); }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** out) noexcept override
    {
        *out = nullptr;
#if defined(FAULT_ANSWERS_EVERY_ID)
        *out = this;
        addRef();
        return gmpi::MpResultOk;
#endif
        if (sameId(iid, gmpi::MP_IID_UNKNOWN) || sameId(iid, gmpi::MP_IID_GUI_PLUGIN2) ||
            sameId(iid, gmpi::MP_IID_GUI_PLUGIN2B))
        {
            *out = static_cast<gmpi::IMpUserInterface2B*>(this);
            addRef();
            return gmpi::MpResultOk;
        }
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return ++count; }
    int32_t MP_STDCALL release() noexcept override
    {
        const int32_t left = --count;
#if defined(FAULT_HOST_CALL_IN_LAST_RELEASE)
        if (left == 0 && host)
            host->writePinValue(0, 0, nullptr, 0); // "clears" its text on the way out
#endif
        if (left == 0)
            delete this;
        return left;
    }

    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* hostObject) noexcept override
    {
        host = nullptr;
#if defined(FAULT_NULL_HOST_CRASH)
        // The host object is used without a look.
#else
        if (!hostObject)
            return gmpi::MpResultFail;
#endif
#if defined(FAULT_INSTALLS_SIGNAL_HANDLER)
        fixture_process::catchASignal();
#endif
#if defined(FAULT_LEAVES_EXIT_HANDLER)
        fixture_process::leaveExitHandler();
#endif
        fixture_process::leaveFootprint();
#if defined(FAULT_LEAVES_THREAD)
        static bool started = false;
        if (!started)
        {
            started = true;
            fixture_process::startEndlessThread();
        }
#endif
        void* out = nullptr;
        hostObject->queryInterface(gmpi::MP_IID_UI_HOST2, &out);
        host = static_cast<IMpUiHost2*>(out);
        return host ? gmpi::MpResultOk : gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL reservedE() noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL receivePinValue(int32_t index, int32_t, int32_t size, const void* data) noexcept override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
#if defined(FAULT_CHANGES_FOLDER)
        fixture_process::changeFolder();
#endif
#if defined(FAULT_CHANGES_UMASK)
        fixture_process::clearFileMask();
#endif
#if !defined(FAULT_SETS_ROUNDING)
        fixture_process::changeHostState();
#endif
#if defined(FAULT_GROWS_MEMORY)
        leaked = new char[16384]; // never given back
        std::memset(leaked, 1, 16384);
#endif
#if defined(FAULT_KEEPS_LENT_POINTER)
        kept = bytes; // read again at the next update
        keptSize = size;
#endif
        switch (index)
        {
        case 0:
            text.assign(reinterpret_cast<const char*>(bytes), size > 0 ? static_cast<size_t>(size) / 2 * 2 : 0);
#if defined(FAULT_WRITES_LENT_BYTES)
            if (size > 0)
                const_cast<unsigned char*>(bytes)[0] = 0; // "terminates" the host's bytes in place
#endif
            return gmpi::MpResultOk;
        case 1:
            button = size >= 1 && bytes[0] != 0;
            return gmpi::MpResultOk;
        case 2:
#if defined(FAULT_READS_PAST_BYTES)
            std::memcpy(&number, bytes, 4); // four bytes, whatever the count
#else
            if (size > 0)
                std::memcpy(&number, bytes, size < 4 ? static_cast<size_t>(size) : 4);
#endif
            return gmpi::MpResultOk;
        default:
#if defined(FAULT_ACCEPTS_EVERY_INDEX)
            return gmpi::MpResultOk; // "fine", whatever the index
#else
            return gmpi::MpResultFail;
#endif
        }
    }
#if defined(FAULT_RESERVED_CODES)
    int32_t MP_STDCALL reservedF() noexcept override { return gmpi::MpResultOk; }
#else
    int32_t MP_STDCALL reservedF() noexcept override { return gmpi::MpResultFail; }
#endif
    int32_t MP_STDCALL reservedG() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedH() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedI() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL onPinUpdate(int32_t index, int32_t) noexcept override
    {
#if defined(FAULT_PRINTS_TO_STDOUT)
        std::printf("pin %d updated\n", static_cast<int>(index));
#endif
#if defined(FAULT_KEEPS_LENT_POINTER)
        if (kept && keptSize > 0)
            lastByte = kept[0];
#endif
        switch (index)
        {
        case 0:
#if defined(FAULT_READS_FREED_MEMORY)
        {
            // A scratch copy of the text, read once more after it was given back.
            char* scratch = new char[text.size() + 1];
            std::memcpy(scratch, text.c_str(), text.size() + 1);
            char* volatile kept = scratch; // the pointer outlives the memory
            delete[] scratch;
            lastLength = static_cast<unsigned char>(kept[0]);
        }
#endif
#if defined(FAULT_CALLS_FROM_THREAD)
            if (host)
            {
                // The text sent back from a worker thread, waited for.
                IMpUiHost2* target = host;
                const std::string units = text;
                std::thread([target, units] {
                    target->writePinValue(0, static_cast<int32_t>(units.size()), units.data(), 0);
                }).join();
            }
#endif
            return gmpi::MpResultOk;
        case 1:
#if defined(FAULT_DIALOG_ON_EVERY_UPDATE)
            showDialog(); // whatever the update brought
#else
            if (wasPressed && !button)
                showDialog();
#endif
            wasPressed = button;
            return gmpi::MpResultOk;
        case 2:
#if defined(FAULT_INT_OF_8_BYTES)
            if (host)
            {
                const int64_t wide = number; // sent as 64 bits
                host->writePinValue(2, sizeof wide, &wide, 0);
            }
#endif
#if defined(FAULT_ESCAPED_EXCEPTION)
            throwFromInside();
#endif
#if defined(FAULT_CRASH_IN_PIN_UPDATE)
            if (number == 7)
            {
                volatile int* nowhere = nullptr;
                *nowhere = number;
            }
#endif
#if defined(FAULT_HANGS_IN_PIN_UPDATE)
            while (number == 7)
                spins = spins + 1;
#endif
#if defined(FAULT_DEEP_RECURSION)
            if (number == 7)
                spins = fixture_process::recurseDeeply(1400);
#endif
#if defined(FAULT_UNCHECKED_ALLOCATION)
            if (number == 7)
                fixture_process::allocateUnchecked();
#endif
#if defined(FAULT_BLOCKS_GUI)
            if (number == 7)
                std::this_thread::sleep_for(std::chrono::seconds(3)); // returns, but far too late
#endif
            return gmpi::MpResultOk;
        default:
            return gmpi::MpResultFail;
        }
    }

    void completed(int32_t result)
    {
        if (!dialog)
            return;
        if (result == gmpi::MpResultOk && host)
        {
            ChosenPath path;
            dialog->getChosenPath(&path);
            path.readKept();
            // A text travels as 16-bit units; the path is plain ASCII here.
            std::string units;
            for (const char c : path.text)
                units += std::string{c, '\0'};
#if defined(FAULT_ODD_TEXT_COUNT)
            host->writePinValue(0, static_cast<int32_t>(units.size()) - 1, units.data(), 0); // one byte short
#elif defined(FAULT_TEXT_TWICE_ITS_LENGTH)
            // The byte count taken as twice the length: the second half comes
            // from past the text (here still inside the buffer, so only the
            // value is wrong).
            char sent[2048] = {};
            if (units.size() * 2 <= sizeof sent)
            {
                std::memcpy(sent, units.data(), units.size());
                host->writePinValue(0, static_cast<int32_t>(units.size() * 2), sent, 0);
            }
#else
            host->writePinValue(0, static_cast<int32_t>(units.size()), units.data(), 0);
#endif
#if defined(FAULT_WRITES_REFUSED_INDEX)
            host->writePinValue(9, 4, &number, 0); // there is no pin 9
#endif
        }
#if defined(FAULT_LEAKS_PICKER)
        dialog = nullptr; // forgotten, never released
#elif defined(FAULT_DOUBLE_RELEASE_PICKER)
        IMpFilePicker* done = dialog;
        dialog = nullptr;
        done->release();
        done->release();
#elif defined(FAULT_PICKER_USED_AFTER_RELEASE)
        IMpFilePicker* done = dialog;
        dialog = nullptr;
        done->release();
        ChosenPath again;
        done->getChosenPath(&again);
#else
        dropDialog();
#endif
    }

private:
    void showDialog()
    {
        if (!host)
            return;
        void* out = nullptr;
        host->queryInterface(gmpi::MP_IID_DIALOG_PROVIDER, &out);
        auto* provider = static_cast<IMpDialogProvider*>(out);
        if (!provider)
            return;
#if defined(FAULT_SECOND_SHOW_DIALOG)
        if (dialog)
        {
            dialog->showDialog(&completion); // the open picker shown again
            return;
        }
#endif
        dropDialog(); // one dialog at a time: a new one replaces the last
        IMpFilePicker* made = nullptr;
        provider->newFileDialog(MP_FILE_DIALOG_OPEN, &made);
        if (!made)
            return;
        dialog = made;
#if defined(FAULT_RELEASES_PROVIDER)
        provider->release(); // "done with it": but it was only borrowed
#endif
#if defined(FAULT_INVALID_UTF8_TEXT)
        dialog->presetFileName("r\xE9sum\xE9.txt"); // Latin-1, not UTF-8
#endif
#if defined(FAULT_CALLS_HOST_POSITION)
        host->hostOperation6(); // a position that belongs to the host
#endif
        dialog->addFileType("txt", "");
        completion.count = 1;
        dialog->showDialog(&completion);
    }

    void dropDialog()
    {
        if (IMpFilePicker* held = dialog)
        {
            dialog = nullptr;
            held->release();
        }
    }

#if defined(FAULT_COUNT_NEVER_ZERO)
    int32_t count = 2; // one reference too many from the start
#else
    int32_t count = 1;
#endif
    IMpUiHost2* host = nullptr;
    IMpFilePicker* dialog = nullptr;
    Completion completion;
    std::string text;
    bool button = false;
    bool wasPressed = false;
    int32_t number = 0;
#if defined(FAULT_READS_FREED_MEMORY)
    volatile unsigned char lastLength = 0;
#endif
#if defined(FAULT_HANGS_IN_PIN_UPDATE) || defined(FAULT_DEEP_RECURSION)
    volatile int spins = 0;
#endif
#if defined(FAULT_KEEPS_LENT_POINTER)
    const unsigned char* kept = nullptr;
    int32_t keptSize = 0;
    volatile unsigned char lastByte = 0;
#endif
};

void MP_STDCALL Completion::notifyCompletion(int32_t result) noexcept
{
    owner.completed(result);
}

// The same pins on a first-generation object: IMpUserInterface, with the host
// handed over through IMpLegacyInitialization (a second base part, so a
// second pointer of the one object). A release of the button sends the text
// back on pin 0.
class FirstGenerationGui final : public gmpi::IMpUserInterface, public gmpi::IMpLegacyInitialization
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** out) noexcept override
    {
        *out = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_GUI_PLUGIN)
            *out = static_cast<gmpi::IMpUserInterface*>(this);
        else if (iid == gmpi::MP_IID_LEGACY_INITIALIZATION)
            *out = static_cast<gmpi::IMpLegacyInitialization*>(this);
        else
            return gmpi::MpResultUnsupported;
        addRef();
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL addRef() noexcept override { return ++count; }
    int32_t MP_STDCALL release() noexcept override
    {
        const int32_t left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* hostObject) noexcept override
    {
        host = nullptr;
        if (!hostObject)
            return gmpi::MpResultFail;
        void* out = nullptr;
        const int32_t answer = hostObject->queryInterface(gmpi::MP_IID_UI_HOST, &out);
        host = static_cast<IMpUiHost*>(out);
        return host ? answer : gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL reservedA() noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL receivePinValue(int32_t index, int32_t, int32_t size, const void* data) noexcept override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        switch (index)
        {
        case 0:
            text.assign(reinterpret_cast<const char*>(bytes), size > 0 ? static_cast<size_t>(size) / 2 * 2 : 0);
            return gmpi::MpResultOk;
        case 1:
            button = size >= 1 && bytes[0] != 0;
            return gmpi::MpResultOk;
        default:
            return gmpi::MpResultFail;
        }
    }
    int32_t MP_STDCALL onPinUpdate(int32_t index, int32_t) noexcept override
    {
        if (index == 1 && wasPressed && !button && host)
            host->writePinValue(0, static_cast<int32_t>(text.size()), text.data(), 0);
        if (index == 1)
            wasPressed = button;
        return index == 0 || index == 1 ? gmpi::MpResultOk : gmpi::MpResultFail;
    }
    int32_t MP_STDCALL reservedB() noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedC() noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedD() noexcept override { return gmpi::MpResultOk; }

private:
    ~FirstGenerationGui() = default;

    int32_t count = 1;
    IMpUiHost* host = nullptr;
    std::string text;
    bool button = false;
    bool wasPressed = false;
};

#if defined(FAULT_WRONG_TABLE_ORDER)
// IMpFactory declared with its two operations the wrong way round.
class FactoryTable : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL getSdkInfo(int32_t* version, int32_t capacity, char16_t* text) noexcept = 0;
    virtual int32_t MP_STDCALL createInstance(const char16_t* id, int32_t subType, gmpi::IMpUnknown* host,
                                              void** out) noexcept = 0;
    virtual int32_t MP_STDCALL createInstance2(const char16_t* id, int32_t subType, void** out) noexcept = 0;
};
#else
using FactoryTable = gmpi::IMpFactory2;
#endif

class FixtureFactory final : public FactoryTable
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** out) noexcept override
    {
#if !defined(FAULT_REFUSAL_LEAVES_OUT)
        *out = nullptr;
#endif
        if (sameId(iid, gmpi::MP_IID_UNKNOWN) || sameId(iid, gmpi::MP_IID_FACTORY) ||
            sameId(iid, gmpi::MP_IID_FACTORY2))
        {
            *out = this;
            return gmpi::MpResultOk;
        }
        return gmpi::MpResultUnsupported;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }

    int32_t MP_STDCALL createInstance(const char16_t* id, int32_t subType, gmpi::IMpUnknown*, void** out) noexcept override
    {
        return createInstance2(id, subType, out);
    }
    int32_t MP_STDCALL getSdkInfo(int32_t* version, int32_t capacity, char16_t* text) noexcept override
    {
#if defined(FAULT_WRONG_VERSION)
        *version = 30700;
#else
        *version = 30800;
#endif
#if defined(FAULT_SDKINFO_OVERFLOW)
        (void)capacity;
        std::memcpy(text, buildText, sizeof buildText); // the whole text, whatever the room
        return gmpi::MpResultOk;
#elif defined(CUT_BUILD_TEXT)
        // Cut to the room there is, without a terminator: allowed where the
        // text and its terminator cannot fit (below 28 units).
        int32_t i = 0;
        for (; i < capacity && buildText[i]; ++i)
            text[i] = buildText[i];
        if (i < capacity)
            text[i] = 0;
        return gmpi::MpResultOk;
#else
        if (capacity <= 0)
            return gmpi::MpResultFail;
        int32_t i = 0;
        for (; i < capacity - 1 && buildText[i]; ++i)
            text[i] = buildText[i];
        text[i] = 0;
        return buildText[i] == 0 ? gmpi::MpResultOk : gmpi::MpResultFail;
#endif
    }
    int32_t MP_STDCALL createInstance2(const char16_t* id, int32_t subType, void** out) noexcept override
    {
#if defined(FAULT_WRONG_TABLE_ORDER)
        // Refuses without touching out.
#else
        *out = nullptr;
#endif
        if (subType != 2 || !sameText(id, classId))
            return gmpi::MpResultUnsupported;
#if defined(FAULT_SETS_ROUNDING)
        // At its first creation, as a module that sets up its arithmetic once.
        static bool first = true;
        if (first)
            fixture_process::changeHostState();
        first = false;
#endif
#if defined(FIRST_GENERATION)
        *out = static_cast<gmpi::IMpUserInterface*>(new (std::nothrow) FirstGenerationGui());
#else
        *out = static_cast<gmpi::IMpUserInterface2B*>(new (std::nothrow) FixtureGui());
#endif
        return *out ? gmpi::MpResultOk : gmpi::MpResultFail;
    }
};

FixtureFactory factory;
} // namespace

#if defined(FAULT_TWO_EXPORTS)
extern "C" FIXTURE_EXPORT int32_t fixtureDebugLevel()
{
    return 3;
}
#endif

int32_t MP_STDCALL MP_GetFactory(void** returnInterface) noexcept
{
#if defined(FAULT_CRASH_IN_GET_FACTORY)
    volatile int* nowhere = nullptr;
    *nowhere = 1;
#endif
    return factory.queryInterface(gmpi::MP_IID_UNKNOWN, returnInterface);
}
