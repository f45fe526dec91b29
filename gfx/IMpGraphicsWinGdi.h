#pragma once

// What a host asks of a drawing object that owns a child window: its
// preferred size, its rectangle, and opening and closing the window.
//
// The host calls these on its user-interface thread, after attachHost.
// Contracts:
// - One window per object. createChildWindow while the object's window is
//   open is refused (MpResultFail, null out) and leaves that window as it
//   was; the host closes it with destroyChildWindow before it asks for
//   another.
// - The host MUST call destroyChildWindow before the release that gives back
//   its last reference. If it does not, the object closes its window itself
//   when it is destroyed, so no message can reach a deleted object.
// - A window closed by the system (WM_CLOSE) still counts as the object's
//   until destroyChildWindow runs.

#include "MpGeometry.h"
#include "../factory/IMpUnknown.h"
#include "../platform/Win32Api.h"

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
