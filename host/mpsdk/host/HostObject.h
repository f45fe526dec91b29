#pragma once

// The host object handed to the module's objects, ready for every kind: the
// second-generation host (IMpUiHost2: pin values, resource lookup), the
// first-generation one (IMpUiHost: pin values), the dialog provider that
// makes file dialogs (IMpDialogProvider), and the hosts of both drawing bases
// (IMpCompositedGfxHost: redraw requests and the pointer's capture;
// IMpWindowGfxHost and IMpWindowGfxHost2, which a windowed object keeps but
// calls nothing on). It lives for the whole run; the module borrows it, so
// its count is kept but never ends its life. A listener, where one is given,
// is told of each readable value and each redraw request as it comes, so a
// window can show the value and draw again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/host/FileDialogs.h>
#include <mpsdk/host/UiHost2Defaults.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/WindowedDrawing.h>

namespace mpsdk::host
{
class DialogAnswers;
class PinRecorder;
class ResourceFolder;
class Trace;

using HostObjectInterfaces =
    gmpi_sdk::Implements<gmpi_sdk::Directly<IMpUiHost2, IMpUiHost, IMpDialogProvider, IMpCompositedGfxHost,
                                            IMpWindowGfxHost, IMpWindowGfxHost2>,
                         gmpi_sdk::Indirectly<gmpi::IMpUnknown>>;

class HostObject final
    : public gmpi_sdk::Counted<WithUiHost2Defaults<HostObjectInterfaces>, gmpi_sdk::LastRelease::keepsObject>
{
public:
    // What the host object tells the one that shows the module.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A value the module wrote on a pin; the bytes are read during the
        // call only.
        virtual void pinWritten(int32_t pin, std::string_view bytes) = 0;
        // The module asked to be drawn again: the rectangle, or null for the
        // whole surface.
        virtual void redrawAsked(const MpRect* rect) = 0;
    };

    // Values go to the recorder (and then to the listener, if any), which
    // traces each one; each redraw request is traced, unless a listener is
    // told of it.
    HostObject(PinRecorder& pins, DialogAnswers& chooser, const ResourceFolder& resources, Trace& trace,
               Listener* listener = nullptr);
    // Values and redraw requests go to the listener only, which shows them;
    // the trace gets an unreadable value, which the listener is not told of.
    HostObject(Listener& listener, DialogAnswers& chooser, const ResourceFolder& resources, Trace& trace);
    ~HostObject() override;

    // The host object as attachHost and createInstance take it.
    gmpi::IMpUnknown* asUnknown() { return primaryInterface(); }

    // IMpUiHost2 and IMpUiHost
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override;

    // IMpDialogProvider
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;

    // IMpCompositedGfxHost: each redraw request is counted and traced; the
    // capture is kept.
    int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept override;
    int32_t MP_STDCALL getCapture(int32_t* isCaptured) noexcept override;
    int32_t MP_STDCALL setCapture() noexcept override;
    int32_t MP_STDCALL releaseCapture() noexcept override;

    // The dialogs made for the module, and what became of them.
    FileDialogs& dialogs() { return fileDialogs; }
    // After the module's objects are gone: every dialog the module did not
    // give back, as one line each; empty when all came back to 0.
    std::vector<std::string> unreleasedDialogs() const { return fileDialogs.unreleased(); }
    // Redraws asked for so far, and whether the object holds the pointer.
    int32_t invalidations() const { return invalidateCount; }
    bool captured() const { return holdsCapture; }
    // The capture ends with the pointer's button, whatever the object did.
    void dropCapture() { holdsCapture = false; }

private:
    PinRecorder* pins;
    Listener* listener;
    const ResourceFolder& resources;
    Trace& trace;
    FileDialogs fileDialogs;
    int32_t invalidateCount = 0;
    bool holdsCapture = false;
};
} // namespace mpsdk::host
