#pragma once

// What a host asks of a drawing object that owns a child window: its
// preferred size, its rectangle, and opening and closing the window.
//
// The host calls these on its user-interface thread, after attachHost.
// Contracts:
// - One window per object. createChildWindow while the object's window is
//   open, or still being opened (a call from inside its creation), is
//   refused (MpResultFail, null out) and leaves that window as it was; the
//   host closes it with destroyChildWindow before it asks for another. From
//   inside destroyChildWindow (while the system destroys the window) the
//   object holds no window any more: a second destroyChildWindow does
//   nothing, and a createChildWindow opens the next one.
// - The host MUST call destroyChildWindow before the release that gives back
//   its last reference. If it does not, the object closes its window itself
//   when it is destroyed, so no message can reach a deleted object.
// - A window closed by the system (WM_CLOSE) still counts as the object's
//   until destroyChildWindow runs.

#include <mpsdk/interfaces/Geometry.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// The identifiers of this family.
// {76FAC807-0C89-465D-9FAF-49B12D964118}
inline constexpr MpGuid MP_IID_GRAPHICS_WIN_GDI = {0x76FAC807, 0x0C89, 0x465D, {0x9F, 0xAF, 0x49, 0xB1, 0x2D, 0x96, 0x41, 0x18}};
// {E52FAA41-42C3-40A6-A11A-E69DB335CE50}
inline constexpr MpGuid MP_IID_WINDOW_GFX_HOST = {0xE52FAA41, 0x42C3, 0x40A6, {0xA1, 0x1A, 0xE6, 0x9D, 0xB3, 0x35, 0xCE, 0x50}};
// {B1EFF8C9-9ADC-450B-BCD6-D359CFDC8275}
inline constexpr MpGuid MP_IID_WINDOW_GFX_HOST2 = {0xB1EFF8C9, 0x9ADC, 0x450B, {0xBC, 0xD6, 0xD3, 0x59, 0xCF, 0xDC, 0x82, 0x75}};
} // namespace gmpi

// The host interfaces the drawing bases take from the host object. The host
// implements them; the module declares only the positions it calls.
//
// Borrowed, as every interface the module obtains by query: the module never
// releases them, so the host MUST keep them alive as long as it keeps the
// drawing object. The module calls them on the host's user-interface thread,
// only after a successful attachHost; they MUST NOT let an exception out.

// The host sides of a windowed drawing object. The windowed bases require
// them and keep them, but call nothing on them, so beyond the positions of
// gmpi::IMpUnknown their tables are the host's business.
class IMpWindowGfxHost : public gmpi::IMpUnknown
{
};

class IMpWindowGfxHost2 : public gmpi::IMpUnknown
{
};

// The drawing object's own side needs the Win32 window types: declared on
// Windows, and elsewhere only for a build that supplies the recording
// Win32 stand-in (the tests).
#if defined(_WIN32) || defined(MPSDK_WIN32_STAND_IN)
#include <mpsdk/interfaces/WindowTypes.h>

class IMpGraphicsWinGdi : public gmpi::IMpUnknown
{
public:
    // 3: each side of the suggestion kept within 15 to 100 pixels (or the
    // size a derived object chooses), into *returnSize. MpResultOk;
    // MpResultFail for a null returnSize.
    virtual int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) noexcept = 0;
    // 4: stores the rectangle for the next window; an open window is not
    // moved. MpResultOk.
    virtual int32_t MP_STDCALL setBounds(MpRect bounds) noexcept = 0;
    // 5: opens the object's child window inside parentWindow, placed by the
    // last setBounds, and stores its handle in *returnWindow (MAY be null).
    // MpResultOk with the handle; MpResultFail with null when the object
    // already has a window open or the system refused to create one (then
    // nothing counts as open and the window class is left as it was).
    virtual int32_t MP_STDCALL createChildWindow(HWND parentWindow, HWND* returnWindow) noexcept = 0;
    // 6: closes the object's window, if one is open; the last window of the
    // process takes the window class with it. MpResultOk in every case. The
    // host MUST NOT use the handle afterwards.
    virtual int32_t MP_STDCALL destroyChildWindow() noexcept = 0;
};

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpGraphicsWinGdi> : Identifier<MP_IID_GRAPHICS_WIN_GDI>
{
};
} // namespace gmpi
#endif

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpWindowGfxHost> : Identifier<MP_IID_WINDOW_GFX_HOST>
{
};

template <>
struct InterfaceIdentity<IMpWindowGfxHost2> : Identifier<MP_IID_WINDOW_GFX_HOST2>
{
};
} // namespace gmpi
