#pragma once

// The host object handed to the module's attachHost: the second-generation
// host interface (pin values from the module, resource lookup) and the dialog
// provider that makes file dialogs. It lives for the whole run; the module
// borrows it, so its count is kept but never ends its life.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <mpsdk/host/FileDialogs.h>
#include <mpsdk/host/UiHost2Defaults.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace mpsdk::host
{
class DialogAnswers;
class PinRecorder;
class ResourceFolder;
class Trace;

class HostObject final : public UiHost2Defaults, public IMpDialogProvider
{
public:
    HostObject(PinRecorder& pins, DialogAnswers& chooser, const ResourceFolder& resources, Trace& trace);
    ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    // The host object as attachHost and createInstance take it.
    gmpi::IMpUnknown* asUnknown() { return static_cast<IMpUiHost2*>(this); }

    // Shared by both interfaces: one identity, one count.
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override;
    int32_t MP_STDCALL release() noexcept override;

    // IMpUiHost2
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override;

    // IMpDialogProvider
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;

    // The dialogs made for the module, and what became of them.
    FileDialogs& dialogs() { return fileDialogs; }
    // After the module's objects are gone: every dialog the module did not
    // give back, as one line each; empty when all came back to 0.
    std::vector<std::string> unreleasedDialogs() const { return fileDialogs.unreleased(); }

private:
    PinRecorder& pins;
    const ResourceFolder& resources;
    Trace& trace;
    int32_t referenceCount = 1;
    FileDialogs fileDialogs;
};
} // namespace mpsdk::host
