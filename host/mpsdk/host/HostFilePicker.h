#pragma once

// The host's file dialog object, made for the module by newFileDialog with one
// reference that the module gives back when the dialog is done. It goes as
// the host's DialogAnswers say: confirmed or cancelled inside showDialog, or
// held until the host completes it (also after the module let it go: a late
// completion).
//
// A held callback is never touched after the host lets the dialog go (see
// abandon()).
//
// The host keeps the object's memory until it forgets the dialog, so the count
// is pure bookkeeping: a count that does not come back to 0, goes below 0, or
// a call after the last release is recorded and reported in the trace instead
// of touching freed memory.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <mpsdk/host/DialogAnswers.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace mpsdk::host
{
class Trace;

// Whether a host makes dialogs of this kind: MP_FILE_DIALOG_OPEN or MP_FILE_DIALOG_SAVE.
bool isFileDialogKind(int32_t dialogKind);
// "save" for a save dialog, "open" for any other.
const char* fileDialogKindName(int32_t dialogKind);
// queryInterface of any host's file dialog: it has no identifier of its own,
// so IMpUnknown hands out the dialog itself (MpResultOk; the caller counts
// the reference) and anything else MpResultUnsupported with out null; a null
// out-pointer is MpResultFail.
int32_t queryFileDialog(IMpFilePicker& dialog, const gmpi::MpGuid& iid, void** returnInterface);

class HostFilePicker final : public IMpFilePicker
{
public:
    HostFilePicker(int32_t dialogKind, DialogAnswers& chooser, Trace& trace);
    HostFilePicker(const HostFilePicker&) = delete;
    HostFilePicker& operator=(const HostFilePicker&) = delete;

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override;
    int32_t MP_STDCALL release() noexcept override;

    int32_t MP_STDCALL addFileType(const char* extension, const char* description) noexcept override;
    int32_t MP_STDCALL presetFileName(const char* fileName) noexcept override;
    int32_t MP_STDCALL presetFolder(const char* folder) noexcept override;
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override;

    // Completes a held dialog: notifyCompletion with result, then the host's
    // own reference on the callback is given back. Nothing when none is held.
    void complete(int32_t result);
    // complete(MpResultOk) with this path chosen.
    void confirm(std::string path);
    // Closes a held dialog without a word to the module, as a host does once
    // the object that showed it has ended: the callback is neither called nor
    // released, since it may have ended with its object.
    void abandon() { held = nullptr; }
    // The callback a held dialog will complete through (null when none).
    gmpi_gui::ICompletionCallback* heldCompletion() const { return held; }

    // What the module did with this dialog.
    struct Record
    {
        std::vector<std::pair<std::string, std::string>> fileTypes; // (extension, description)
        std::vector<std::string> presetFileNames;
        std::vector<std::string> presetFolders;
        int32_t shows = 0;
        int32_t chosenPathReads = 0;
        int32_t releases = 0;
        int32_t releasesBelowZero = 0; // releases that found the count at 0 or below
        bool usedAfterRelease = false; // asked something after its count reached 0
        std::vector<int32_t> completionsSent;
    };
    const Record& record() const { return seen; }

    int32_t kind() const { return dialogKind; }
    int32_t references() const { return referenceCount; }
    const char* kindName() const;

private:
    void noteUse(const char* operation);
    void notify(gmpi_gui::ICompletionCallback& completion, int32_t result);

    int32_t dialogKind;
    DialogAnswers& chooser;
    Trace& trace;
    int32_t referenceCount = 1;
    DialogAnswer answer;
    gmpi_gui::ICompletionCallback* held = nullptr;
    Record seen;
};
} // namespace mpsdk::host
