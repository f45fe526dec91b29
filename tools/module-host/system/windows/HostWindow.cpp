#include "HostWindow.h"

#include <string>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>

namespace module_host
{
namespace
{
constexpr wchar_t frameClassName[] = L"ModuleHostFrame";

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

HostFrame::HostFrame(MpSize clientSize, const wchar_t* title)
{
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = frameProcedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    description.lpszClassName = frameClassName;
    RegisterClassExW(&description); // refused when already registered: the class stays the same
    RECT outer{0, 0, clientSize.width, clientSize.height};
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRect(&outer, style, FALSE);
    handle = CreateWindowExW(0, frameClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                             outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!handle)
        throw HostError("the system refused the host's top-level window (error " + std::to_string(GetLastError()) +
                        ")");
}

HostFrame::~HostFrame()
{
    if (handle && IsWindow(handle))
        DestroyWindow(handle);
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void sendLeftButton(HWND window, LeftButton action, int32_t x, int32_t y)
{
    static const UINT messages[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
    const WPARAM held = action == LeftButton::Up ? 0 : MK_LBUTTON;
    const LPARAM point = MAKELPARAM(static_cast<int16_t>(x), static_cast<int16_t>(y));
    SendMessageW(window, messages[static_cast<int>(action)], held, point);
}
} // namespace module_host
