#pragma once

// The windowed drawing base for hosts that also offer their second window
// interface, which the hand-over requires. Everything else is
// MpGuiWindowsGfxBase's; the object keeps the one reference count of its
// bases for all its interfaces.

#include <mpsdk/gfx/MpGuiWindowsGfxBase.h>

class SeGuiWindowsGfxBase : public MpGuiWindowsGfxBase
{
protected:
    // Takes IMpUiHost, IMpWindowGfxHost, then IMpWindowGfxHost2; a missing
    // one raises "host Interfaces not supported". Answers the last query's
    // result code.
    int32_t connectHost(gmpi::IMpUnknown* hostObject) override;

    IMpWindowGfxHost2* windowHost2 = nullptr;
};
