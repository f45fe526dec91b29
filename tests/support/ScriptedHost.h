#pragma once

// A host for driving GUI modules in tests, scripted per test:
//
//   ScriptedHost host;                          // answers IMpUiHost2
//   host.dialogs.script(DialogScript::confirm("/tmp/a.txt"));
//   ui->attachHost(&host);
//   ... drive pins ...
//   host.writesTo(0)                            // what the module sent on pin 0
//
// ScriptedHost records every writePinValue, answers resolveResourcePath from a
// table, and hands out its ScriptedDialogProvider (or not, when told so).
// The provider creates one ScriptedFilePicker per newFileDialog, each
// following the next script in its queue: confirm with a path inside
// showDialog, cancel inside showDialog, or hold the completion until the test
// calls complete(result). Pickers record what the module configured and their
// own reference count, and stay alive (owned by the provider) after the
// module's last release, so tests can inspect them and complete them late.
//
// Host objects are owned by the test and never destroyed through release.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/host/UiHost2Defaults.h>

namespace testing_host
{
// One value the module sent through writePinValue.
struct PinWrite
{
    int32_t pin = 0;
    std::vector<uint8_t> bytes;
    int32_t voice = 0;

    // The bytes read as each pin kind's raw form.
    std::u16string asText() const;
    bool asBool() const;
    int32_t asInt() const;
};

// Raw pin values as a host delivers them to receivePinValue.
std::vector<uint8_t> rawText(std::u16string_view text);
std::vector<uint8_t> rawBool(bool value);
std::vector<uint8_t> rawInt(int32_t value);

// What a dialog does when shown.
struct DialogScript
{
    enum class Behaviour
    {
        confirm, // completes with 0 inside showDialog
        cancel,  // completes with `result` (not 0) inside showDialog
        hold,    // keeps the callback; the test calls complete()
    };
    Behaviour behaviour = Behaviour::cancel;
    std::string chosenPath;   // what getChosenPath writes
    int32_t result = gmpi::MpResultFail;
    bool writesChosenPath = true; // false: getChosenPath leaves the string alone

    static DialogScript confirm(std::string path) { return {Behaviour::confirm, std::move(path), 0, true}; }
    static DialogScript cancel(int32_t result = gmpi::MpResultFail) { return {Behaviour::cancel, {}, result, true}; }
    static DialogScript hold(std::string path = {}) { return {Behaviour::hold, std::move(path), 0, true}; }
};

class ScriptedFilePicker final : public IMpFilePicker
{
public:
    ScriptedFilePicker(int32_t dialogType, DialogScript script);

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override;
    int32_t MP_STDCALL release() noexcept override;
    int32_t MP_STDCALL addFileType(const char* extension, const char* description) noexcept override;
    int32_t MP_STDCALL presetFileName(const char* fileName) noexcept override;
    int32_t MP_STDCALL presetFolder(const char* folder) noexcept override;
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override;

    // Completes a held dialog: the callback's notifyCompletion with result,
    // then the picker's own reference on the callback is released. Also works
    // after the module released the picker (a late completion).
    void complete(int32_t result);
    // complete(0) with a chosen path.
    void confirm(std::string path);

    bool holdsCallback() const { return heldCallback != nullptr; }
    // The callback a held dialog will complete through (null when none).
    gmpi_gui::ICompletionCallback* heldCompletion() const { return heldCallback; }

    const int32_t dialogType;
    DialogScript script;
    int32_t referenceCount = 1; // the module's reference from newFileDialog
    int32_t releaseCalls = 0;
    int32_t releasesBelowZero = 0; // releases that found the count already 0
    std::vector<std::pair<std::string, std::string>> fileTypes;
    std::vector<std::string> presetFileNames;
    std::vector<std::string> presetFolders;
    int32_t showCount = 0;
    int32_t getChosenPathCount = 0;
    std::vector<int32_t> completionsSent;
    // Set when the picker is asked something after its count reached 0.
    bool usedAfterRelease = false;

private:
    gmpi_gui::ICompletionCallback* heldCallback = nullptr;
    void noteUse();
};

class ScriptedDialogProvider final : public IMpDialogProvider
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;

    // Queues the behaviour of the next dialog. With an empty queue a dialog
    // cancels.
    void script(DialogScript next) { scripts.push_back(std::move(next)); }

    // False: newFileDialog delivers no dialog.
    bool deliversDialogs = true;
    std::vector<int32_t> requestedTypes;
    // Every picker handed out, in order.
    std::vector<std::unique_ptr<ScriptedFilePicker>> pickers;

    ScriptedFilePicker& lastPicker() { return *pickers.back(); }
    // Sum of the counts of all pickers: 0 when the module holds none.
    int32_t referencesHeld() const;

private:
    std::deque<DialogScript> scripts;
};

class ScriptedHost final : public mpsdk::host::UiHost2Defaults
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override;

    // False: queries for IMpUiHost2 (and IMpUnknown) are refused.
    bool answersUiHost2 = true;
    // False: queries for IMpDialogProvider are refused.
    bool offersDialogProvider = true;
    ScriptedDialogProvider dialogs;

    // resolveResourcePath answers: (file name, resource type) -> full path.
    // A pair not in the table leaves the string alone.
    std::map<std::pair<std::string, std::string>, std::string> resourcePaths;
    std::vector<std::pair<std::string, std::string>> resourceLookups;
    // Runs first in each resolveResourcePath with the string the module lent
    // for the answer; lets a test call that string as a host would.
    std::function<void(gmpi::IString*)> onStringLent;

    std::vector<PinWrite> writes;
    // Runs after each write is recorded; lets a test act as a host that
    // reacts to pin values (re-entrant calls into the module).
    std::function<void(const PinWrite&)> onWrite;

    std::vector<PinWrite> writesTo(int32_t pin) const;
    void clearWrites() { writes.clear(); }
};
} // namespace testing_host
