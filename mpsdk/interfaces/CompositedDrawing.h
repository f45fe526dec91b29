#pragma once

// What a host asks of a drawing object whose surface it composites itself:
// its preferred size and its rectangle, plus six entry points that the base
// answers with 0. The entry points take no arguments; only their places in
// the table matter to the host.
//
// The host calls these on its user-interface thread, after attachHost; the
// object's requests back to the host (redraw, mouse capture) assume that
// attachHost succeeded.

#include <mpsdk/interfaces/Geometry.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// The identifiers of this family.
// {0157347B-3FD3-4CEE-947E-88F694349254}
inline constexpr MpGuid SE_IID_GRAPHICS_COMPOSITED = {0x0157347B, 0x3FD3, 0x4CEE, {0x94, 0x7E, 0x88, 0xF6, 0x94, 0x34, 0x92, 0x54}};
// {2A3F4D28-52C5-4A31-BF85-B79853265F65}
inline constexpr MpGuid MP_IID_COMPOSITED_GFX_HOST = {0x2A3F4D28, 0x52C5, 0x4A31, {0xBF, 0x85, 0xB7, 0x98, 0x53, 0x26, 0x5F, 0x65}};
} // namespace gmpi

class ISeGraphicsComposited : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL entryPoint3() noexcept = 0;                                      // 3: 0
    // 4: each side of the suggestion kept within 15 to 100 pixels, into
    // *returnSize. MpResultOk; MpResultFail for a null returnSize.
    virtual int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) noexcept = 0;
    // 5: stores the rectangle. MpResultOk.
    virtual int32_t MP_STDCALL setBounds(MpRect bounds) noexcept = 0;
    virtual int32_t MP_STDCALL entryPoint6() noexcept = 0;                                      // 6: 0
    virtual int32_t MP_STDCALL entryPoint7() noexcept = 0;                                      // 7: 0
    virtual int32_t MP_STDCALL entryPoint8() noexcept = 0;                                      // 8: 0
    virtual int32_t MP_STDCALL entryPoint9() noexcept = 0;                                      // 9: 0
    virtual int32_t MP_STDCALL entryPoint10() noexcept = 0;                                     // 10: 0
};

namespace gmpi
{
template <>
struct InterfaceIdentity<ISeGraphicsComposited> : Identifier<SE_IID_GRAPHICS_COMPOSITED>
{
};
} // namespace gmpi

// The host interfaces the drawing bases take from the host object. The host
// implements them; the module declares only the positions it calls.
//
// Borrowed, as every interface the module obtains by query: the module never
// releases them, so the host MUST keep them alive as long as it keeps the
// drawing object. The module calls them on the host's user-interface thread,
// only after a successful attachHost; they MUST NOT let an exception out.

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

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpCompositedGfxHost> : Identifier<MP_IID_COMPOSITED_GFX_HOST>
{
};
} // namespace gmpi
