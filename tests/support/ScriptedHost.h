#pragma once

// A host for driving GUI modules in tests, scripted per test, on the host
// kit's file dialogs and pin wire forms:
//
//   ScriptedHost host;                          // answers IMpUiHost2
//   host.dialogs.script(DialogScript::confirm("/tmp/a.txt"));
//   ui->attachHost(&host);
//   ... drive pins ...
//   host.writesTo(0)                            // what the module sent on pin 0
//
// ScriptedHost records every writePinValue, answers resolveResourcePath from a
// table, and hands out its ScriptedDialogProvider (or not, when told so).
// The provider makes one kit file picker per newFileDialog, each following the
// next script in its queue, whatever the dialog's kind: confirm with a path
// inside showDialog, cancel inside showDialog, or hold the completion until
// the test calls complete(result). Pickers record what the module did with
// them and stay alive (owned by the provider) after the module's last
// release, so tests can inspect them and complete them late.
//
// Host objects are owned by the test and never destroyed through release.

#include <cstdint>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/host/DialogAnswers.h>
#include <mpsdk/host/FileDialogs.h>
#include <mpsdk/host/HostFilePicker.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/host/UiHost2Defaults.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Gui.h>

namespace testing_host
{
// What a dialog does when shown, and the dialog the module is given.
using DialogScript = mpsdk::host::DialogAnswer;
using ScriptedFilePicker = mpsdk::host::HostFilePicker;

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

class ScriptedDialogProvider final
    : public gmpi_sdk::Uncounted<
          gmpi_sdk::Implements<gmpi_sdk::Directly<IMpDialogProvider>, gmpi_sdk::Indirectly<gmpi::IMpUnknown>>>
{
public:
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;

    // Queues the behaviour of the next dialog. With an empty queue a dialog
    // cancels.
    void script(DialogScript next) { queue.scripts.push_back(std::move(next)); }

    // False: newFileDialog delivers no dialog.
    bool deliversDialogs = true;
    std::vector<int32_t> requestedTypes;

    // Every picker handed out and not forgotten, in order.
    const std::vector<std::unique_ptr<ScriptedFilePicker>>& pickers() const { return files.all(); }
    ScriptedFilePicker& lastPicker() { return files.last(); }
    // Sum of the counts of all pickers: 0 when the module holds none.
    int32_t referencesHeld() const { return files.referencesHeld(); }
    // Drops the pickers the module gave back and no test holds open.
    void forgetFinished()
    {
        requestedTypes.clear();
        files.forgetFinished();
    }

private:
    // The scripts in order, whatever kind of dialog comes next.
    struct ScriptQueue final : mpsdk::host::DialogAnswers
    {
        std::deque<DialogScript> scripts;
        DialogScript answer(int32_t) override;
    };

    ScriptQueue queue;
    mpsdk::host::Trace silent{std::cerr, false};
    mpsdk::host::FileDialogs files{queue, silent};
};

class ScriptedHost final
    : public gmpi_sdk::Uncounted<mpsdk::host::WithUiHost2Defaults<
          gmpi_sdk::Implements<gmpi_sdk::Directly<IMpUiHost2>, gmpi_sdk::Indirectly<gmpi::IMpUnknown>>>>
{
public:
    // The helper's answers, less what the test turned off, and the dialog
    // provider, an object of its own.
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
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
