#pragma once

// The host's own side of a windowed drawing object on Windows: the top-level
// window whose client area the object's child window opens in (shown by
// module-host show, hidden while the validator checks the object), the
// messages waiting on the thread handled, and the left button as a window
// receives it.

// Win32 first, through the framework's one include of it.
#include <mpsdk/interfaces/WindowedDrawing.h>

#include <cstdint>

namespace module_host
{
// A top-level window titled title whose client area is clientSize, not shown until the
// caller shows it; destroyed with the object. Throws HostError when the
// system refuses it.
class HostFrame
{
public:
    HostFrame(MpSize clientSize, const wchar_t* title);
    ~HostFrame();
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    HWND handle = nullptr;
};

// Handles every message waiting for the thread's windows, then returns.
void pumpMessages();

enum class LeftButton
{
    Down,
    Move, // held down
    Up,
};

// The left button pressed, moved with it held, or released at (x, y) of the
// window's client area, sent to the window as the system would (the
// position as two signed 16-bit numbers); handled before it returns.
void sendLeftButton(HWND window, LeftButton action, int32_t x, int32_t y);
} // namespace module_host
