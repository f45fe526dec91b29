#include <mpsdk/host/HostFilePicker.h>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/host/ModuleCallGuard.h>

namespace mpsdk::host
{
bool isFileDialogKind(int32_t dialogKind)
{
    return dialogKind == MP_FILE_DIALOG_OPEN || dialogKind == MP_FILE_DIALOG_SAVE;
}

// Any kind but save is called open, so an unknown kind has to be filtered out beforehand with
// isFileDialogKind, as FileDialogs::create does.
const char* fileDialogKindName(int32_t dialogKind)
{
    return dialogKind == MP_FILE_DIALOG_SAVE ? "save" : "open";
}

// Sets the pointer without adding a reference; HostFilePicker::queryInterface adds it on success.
// Only MP_IID_UNKNOWN is answered.
int32_t queryFileDialog(IMpFilePicker& dialog, const gmpi::MpGuid& iid, void** returnInterface)
{
    if (!returnInterface)
        return gmpi::MpResultFail;
    if (iid == gmpi::MP_IID_UNKNOWN)
    {
        *returnInterface = static_cast<gmpi::IMpUnknown*>(&dialog);
        return gmpi::MpResultOk;
    }
    *returnInterface = nullptr;
    return gmpi::MpResultUnsupported;
}

HostFilePicker::HostFilePicker(int32_t kind, DialogAnswers& answers, Trace& callTrace)
    : dialogKind(kind), chooser(answers), trace(callTrace)
{
}

const char* HostFilePicker::kindName() const
{
    return fileDialogKindName(dialogKind);
}

// Marks and traces a use at a count of 0 or below, but does not stop it: the calling method
// carries on as usual.
void HostFilePicker::noteUse(const char* operation)
{
    if (referenceCount > 0)
        return;
    seen.usedAfterRelease = true;
    trace.line(std::string("host: fault: ") + operation + " called on a released " + kindName() + " dialog");
}

int32_t MP_STDCALL HostFilePicker::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    const int32_t result = queryFileDialog(*this, iid, returnInterface);
    if (result == gmpi::MpResultOk)
        addRef();
    return result;
}

int32_t MP_STDCALL HostFilePicker::addRef() noexcept
{
    // Checked before the increment, because afterwards a count of 0 would already read 1 and the
    // fault would go unseen.
    noteUse("addRef");
    return ++referenceCount;
}

int32_t MP_STDCALL HostFilePicker::release() noexcept
{
    ++seen.releases;
    // Tested before the decrement: a release at 1 is the proper last one, while a release at 0 is
    // one too many and takes the count to -1.
    if (referenceCount <= 0)
        ++seen.releasesBelowZero;
    --referenceCount;
    if (referenceCount < 0)
        trace.line(std::string("host: fault: the ") + kindName() + " dialog was released once too often");
    else
        trace.line(std::string("host: ") + kindName() + " dialog released, " + std::to_string(referenceCount) +
                   (referenceCount == 1 ? " reference left" : " references left"));
    return referenceCount;
}

int32_t MP_STDCALL HostFilePicker::addFileType(const char* extension, const char* description) noexcept
{
    return guardModuleCall([&]() -> int32_t {
        noteUse("addFileType");
        seen.fileTypes.emplace_back(extension ? extension : "", description ? description : "");
        trace.line("host: addFileType(" + quotedOrNull(extension) + ", " + quotedOrNull(description) + ")");
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostFilePicker::presetFileName(const char* fileName) noexcept
{
    return guardModuleCall([&]() -> int32_t {
        noteUse("presetFileName");
        seen.presetFileNames.emplace_back(fileName ? fileName : "");
        trace.line("host: presetFileName(" + quotedOrNull(fileName) + ")");
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostFilePicker::presetFolder(const char* folder) noexcept
{
    return guardModuleCall([&]() -> int32_t {
        noteUse("presetFolder");
        seen.presetFolders.emplace_back(folder ? folder : "");
        trace.line("host: presetFolder(" + quotedOrNull(folder) + ")");
        return gmpi::MpResultOk;
    });
}

void HostFilePicker::notify(gmpi_gui::ICompletionCallback& completion, int32_t result)
{
    // Recorded first, so the result is on the list even while the callback is still running.
    seen.completionsSent.push_back(result);
    completion.notifyCompletion(result);
}

int32_t MP_STDCALL HostFilePicker::showDialog(gmpi_gui::ICompletionCallback* completion) noexcept
{
    return guardModuleCall([&]() -> int32_t {
        noteUse("showDialog");
        ++seen.shows;
        if (!completion)
            return gmpi::MpResultFail;
        answer = chooser.answer(dialogKind);
        switch (answer.action)
        {
        case DialogAnswer::Action::Hold:
            trace.line("host: showDialog: held");
            // A host keeps its own reference on a callback it holds.
            if (held)
                held->release();
            held = completion;
            held->addRef();
            return gmpi::MpResultOk;
        case DialogAnswer::Action::Confirm:
            trace.line("host: showDialog: " + quotedText(answer.path) + " chosen");
            break;
        case DialogAnswer::Action::Cancel:
            trace.line("host: showDialog: cancelled");
            break;
        }
        // The dialog is modal: it completes before showDialog returns. The
        // host holds its own reference on the callback while calling it.
        completion->addRef();
        notify(*completion, answer.action == DialogAnswer::Action::Confirm ? gmpi::MpResultOk : answer.cancelCode);
        completion->release();
        return gmpi::MpResultOk;
    });
}

// Finishes a held dialog, and does nothing if none is held. held is cleared before the callback
// runs, so a callback that shows the dialog again can have a new one held without losing it. The
// reference taken in showDialog is given back last, which keeps the callback alive during the
// call.
void HostFilePicker::complete(int32_t result)
{
    gmpi_gui::ICompletionCallback* const callback = held;
    held = nullptr;
    if (!callback)
        return;
    trace.line(std::string("host: ") + kindName() + " dialog completes with " + std::to_string(result));
    notify(*callback, result);
    callback->release();
}

void HostFilePicker::confirm(std::string path)
{
    // The path and its flag must be set before complete, since the callback may fetch the path at
    // once through getChosenPath.
    answer.path = std::move(path);
    answer.writesPath = true;
    complete(gmpi::MpResultOk);
}

int32_t MP_STDCALL HostFilePicker::getChosenPath(gmpi::IString* returnPath) noexcept
{
    noteUse("getChosenPath");
    ++seen.chosenPathReads;
    if (!returnPath)
        return gmpi::MpResultFail;
    // Without writesPath the caller's string is left as it was, yet the answer is still
    // MpResultOk.
    if (answer.writesPath)
        returnPath->setBytes(answer.path.data(), static_cast<int32_t>(answer.path.size()));
    return gmpi::MpResultOk;
}
} // namespace mpsdk::host
