#pragma once

// The host's file dialog object, made for the module by newFileDialog with one
// reference that the module gives back when the dialog is done.
//
// The host keeps the object's memory until the end of the run, so the count is
// pure bookkeeping: a count that does not come back to 0, goes below 0, or a
// call after the last release is reported in the trace instead of touching
// freed memory.

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace mpsdk::host
{
class DialogAnswers;
class Trace;

class HostFilePicker final : public IMpFilePicker
{
public:
    HostFilePicker(int32_t dialogKind, DialogAnswers& chooser, Trace& trace);

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override;
    int32_t MP_STDCALL release() noexcept override;

    int32_t MP_STDCALL addFileType(const char* extension, const char* description) noexcept override;
    int32_t MP_STDCALL presetFileName(const char* fileName) noexcept override;
    int32_t MP_STDCALL presetFolder(const char* folder) noexcept override;
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override;

    int32_t references() const { return referenceCount; }
    const char* kindName() const;

private:
    void noteUseAfterRelease(const char* operation);

    int32_t dialogKind;
    DialogAnswers& chooser;
    Trace& trace;
    int32_t referenceCount = 1;
    std::string chosenPath;
};
} // namespace mpsdk::host
