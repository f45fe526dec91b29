#pragma once

// First-generation GUI base for objects that draw into a surface the host
// composites. The host asks the object for its preferred size and gives it
// its rectangle through ISeGraphicsComposited; the object reaches back to
// the host through IMpCompositedGfxHost.

#include <cstdint>

#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/gfx/DrawingArea.h>
#include <mpsdk/gfx/MpGeometry.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/gui/MpGuiBase.h>

// ISeGraphicsComposited is answered with that base part, every other
// identifier as MpGuiBase answers it; one count for every interface of the
// object (MpGuiBase's).
class SeGuiCompositedGfxBase
    : public DrawingArea<gmpi_sdk::Extends<MpGuiBase, gmpi_sdk::Directly<ISeGraphicsComposited>>>
{
public:
    // ISeGraphicsComposited; the entry points do nothing and answer 0.
    int32_t MP_STDCALL entryPoint3() noexcept override { return 0; }
    int32_t MP_STDCALL entryPoint6() noexcept override { return 0; }
    int32_t MP_STDCALL entryPoint7() noexcept override { return 0; }
    int32_t MP_STDCALL entryPoint8() noexcept override { return 0; }
    int32_t MP_STDCALL entryPoint9() noexcept override { return 0; }
    int32_t MP_STDCALL entryPoint10() noexcept override { return 0; }

protected:
    // Takes IMpUiHost, then IMpCompositedGfxHost; a missing one raises
    // "host Interfaces not supported". Answers the last query's result code.
    int32_t connectHost(gmpi::IMpUnknown* hostObject) override;

    // Requests to the composited host. invalidate passes the rectangle on
    // unchanged (null: the whole surface). Without a composited host (before
    // a successful hand-over) each answers MpResultFail, hasMouseCapture
    // false, and nothing is called.
    int32_t invalidate(const MpRect* rect = nullptr);
    bool hasMouseCapture();
    int32_t captureMouse();
    int32_t releaseMouseCapture();

    IMpCompositedGfxHost* compositedHost = nullptr;
};
