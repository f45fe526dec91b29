#pragma once

// What a host asks of a drawing object that owns a child window: its
// preferred size, its rectangle, and opening and closing the window.

#include "MpGeometry.h"
#include "../factory/IMpUnknown.h"
#include "../platform/Win32Api.h"

class IMpGraphicsWinGdi : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) = 0;       // 3
    virtual int32_t MP_STDCALL setBounds(MpRect bounds) = 0;                                // 4
    virtual int32_t MP_STDCALL createChildWindow(HWND parentWindow, HWND* returnWindow) = 0; // 5
    virtual int32_t MP_STDCALL destroyChildWindow() = 0;                                    // 6
};
