#include <mpsdk/host/HostFilePicker.h>

#include <mpsdk/host/DialogAnswers.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/interfaces/HostCallGuard.h>

namespace mpsdk::host
{
HostFilePicker::HostFilePicker(int32_t kind, DialogAnswers& answers, Trace& callTrace)
    : dialogKind(kind), chooser(answers), trace(callTrace)
{
}

const char* HostFilePicker::kindName() const
{
    return dialogKind == MP_FILE_DIALOG_SAVE ? "save" : "open";
}

void HostFilePicker::noteUseAfterRelease(const char* operation)
{
    if (referenceCount <= 0)
        trace.line(std::string("host: fault: ") + operation + " called on a released " + kindName() +
                   " dialog");
}

int32_t MP_STDCALL HostFilePicker::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!returnInterface)
        return gmpi::MpResultFail;
    // The dialog object has no identifier of its own.
    if (iid == gmpi::MP_IID_UNKNOWN)
    {
        *returnInterface = static_cast<gmpi::IMpUnknown*>(this);
        addRef();
        return gmpi::MpResultOk;
    }
    *returnInterface = nullptr;
    return gmpi::MpResultUnsupported;
}

int32_t MP_STDCALL HostFilePicker::addRef() noexcept
{
    noteUseAfterRelease("addRef");
    return ++referenceCount;
}

int32_t MP_STDCALL HostFilePicker::release() noexcept
{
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
    noteUseAfterRelease("addFileType");
    trace.line("host: addFileType(" + quotedOrNull(extension) + ", " + quotedOrNull(description) + ")");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL HostFilePicker::presetFileName(const char* fileName) noexcept
{
    noteUseAfterRelease("presetFileName");
    trace.line("host: presetFileName(" + quotedOrNull(fileName) + ")");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL HostFilePicker::presetFolder(const char* folder) noexcept
{
    noteUseAfterRelease("presetFolder");
    trace.line("host: presetFolder(" + quotedOrNull(folder) + ")");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL HostFilePicker::showDialog(gmpi_gui::ICompletionCallback* completion) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        noteUseAfterRelease("showDialog");
        if (!completion)
            return gmpi::MpResultFail;
        const std::optional<std::string> chosen = chooser.choose(dialogKind);
        chosenPath = chosen.value_or(std::string());
        trace.line(std::string("host: showDialog: ") +
                   (chosen ? quotedText(*chosen) + " chosen" : std::string("cancelled")));

        // The dialog is modal: it completes before showDialog returns. The
        // host holds its own reference on the callback while calling it.
        completion->addRef();
        completion->notifyCompletion(chosen ? gmpi::MpResultOk : gmpi::MpResultFail);
        completion->release();
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostFilePicker::getChosenPath(gmpi::IString* returnPath) noexcept
{
    noteUseAfterRelease("getChosenPath");
    if (!returnPath)
        return gmpi::MpResultFail;
    returnPath->setBytes(chosenPath.data(), static_cast<int32_t>(chosenPath.size()));
    return gmpi::MpResultOk;
}
} // namespace mpsdk::host
