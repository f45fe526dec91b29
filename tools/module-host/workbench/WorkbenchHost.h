#pragma once

// The host object of the workbench, one for objects of either generation:
// IMpUiHost and IMpUiHost2 for the values the object sends, resources of
// type "Text", IMpDialogProvider for its file dialogs, and
// IMpCompositedGfxHost for a drawing object's redraws and pointer capture.
// What the object asks for goes to the workbench through HostEvents. It lives
// as long as the module it serves; the object borrows it, so its count is kept
// but never ends its life.

#include <cstdint>
#include <string_view>

#include "HostKit.h"
#include <mpsdk/host/FileDialogs.h>
#include <mpsdk/host/ResourceFolder.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/host/UiHost2Defaults.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Gui.h>

namespace module_host
{
class HostEvents
{
public:
    virtual ~HostEvents() = default;
    // A value the object sent on a pin; the bytes are read during the call only.
    virtual void valueSent(int32_t pin, std::string_view bytes) = 0;
    // The object asked to be drawn again.
    virtual void redrawWanted() = 0;
};

class WorkbenchHost final : public IMpUiHost,
                            public UiHost2Defaults,
                            public IMpDialogProvider,
                            public IMpCompositedGfxHost
{
public:
    WorkbenchHost(HostEvents& events, DialogAnswers& chooser, const ResourceFolder& resources, Trace& trace);
    WorkbenchHost(const WorkbenchHost&) = delete;
    WorkbenchHost& operator=(const WorkbenchHost&) = delete;

    gmpi::IMpUnknown* asUnknown() { return static_cast<IMpUiHost2*>(this); }
    FileDialogs& dialogs() { return fileDialogs; }
    bool captured() const { return holdsCapture; }
    // The capture ends with the pointer's button, whatever the object did.
    void dropCapture() { holdsCapture = false; }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override { return ++referenceCount; }
    int32_t MP_STDCALL release() noexcept override { return --referenceCount; }

    // IMpUiHost and IMpUiHost2
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;
    // IMpUiHost2
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override;
    // IMpDialogProvider
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;
    // IMpCompositedGfxHost
    int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept override;
    int32_t MP_STDCALL getCapture(int32_t* isCaptured) noexcept override;
    int32_t MP_STDCALL setCapture() noexcept override;
    int32_t MP_STDCALL releaseCapture() noexcept override;

private:
    HostEvents& events;
    const ResourceFolder& resources;
    Trace& trace;
    FileDialogs fileDialogs;
    int32_t referenceCount = 1;
    bool holdsCapture = false;
};
} // namespace module_host
