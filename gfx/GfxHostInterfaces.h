#pragma once

// The host interfaces the drawing bases take from the host object. The host
// implements them; the module declares only the positions it calls.
//
// Borrowed, as every interface the module obtains by query: the module never
// releases them, so the host MUST keep them alive as long as it keeps the
// drawing object. The module calls them on the host's user-interface thread,
// only after a successful attachHost; they MUST NOT let an exception out.

#include "MpGeometry.h"
#include "../factory/IMpUnknown.h"

// The host side of a composited drawing object. Positions 3 to 6.
class IMpCompositedGfxHost : public gmpi::IMpUnknown
{
public:
    // Asks the host to redraw the rectangle, or the whole surface when null.
    virtual int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept = 0;
    // Sets *captured to non-zero when the object holds the mouse capture.
    virtual int32_t MP_STDCALL getCapture(int32_t* captured) noexcept = 0;
    virtual int32_t MP_STDCALL setCapture() noexcept = 0;
    virtual int32_t MP_STDCALL releaseCapture() noexcept = 0;
};

// The host sides of a windowed drawing object. The windowed bases require
// them and keep them, but call nothing on them, so beyond the positions of
// gmpi::IMpUnknown their tables are the host's business.
class IMpWindowGfxHost : public gmpi::IMpUnknown
{
};

class IMpWindowGfxHost2 : public gmpi::IMpUnknown
{
};

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpCompositedGfxHost> : Identifier<MP_IID_COMPOSITED_GFX_HOST>
{
};

template <>
struct InterfaceIdentity<IMpWindowGfxHost> : Identifier<MP_IID_WINDOW_GFX_HOST>
{
};

template <>
struct InterfaceIdentity<IMpWindowGfxHost2> : Identifier<MP_IID_WINDOW_GFX_HOST2>
{
};
} // namespace gmpi
