#include <mpsdk/gfx/MpGuiWindowsGfxBase.h>

#include <mpsdk/gfx/ModuleInstance.h>
#include <mpsdk/gfx/RequiredHostInterface.h>
#include <mpsdk/factory/HostCallGuard.h>

namespace
{
// A mouse message's position: the low 16 bits of LPARAM are x, the next 16
// bits y, each a signed 16-bit number (positions left of or above the window
// are negative while the mouse is captured).
MpPoint mousePosition(LPARAM lParam)
{
    const auto bits = static_cast<uint32_t>(static_cast<uintptr_t>(lParam));
    return {static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu)),
            static_cast<int16_t>(static_cast<uint16_t>(bits >> 16))};
}

uint32_t mouseFlags(WPARAM wParam)
{
    return static_cast<uint32_t>(wParam);
}

// BeginPaint and EndPaint in pairs, also when the paint handler throws.
class PaintScope
{
public:
    explicit PaintScope(HWND paintedWindow) : window(paintedWindow) { BeginPaint(window, &paint); }
    ~PaintScope() { EndPaint(window, &paint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC deviceContext() const { return paint.hdc; }

private:
    HWND window;
    PAINTSTRUCT paint{};
};
} // namespace

MpGuiWindowsGfxBase::~MpGuiWindowsGfxBase()
{
    // The window stops naming this object before it is destroyed, so not even
    // the messages of its destruction reach an object being deleted.
    if (windowHandle != nullptr)
        SetWindowLongPtrW(windowHandle, GWLP_USERDATA, 0);
    closeWindow();
}

int32_t MpGuiWindowsGfxBase::connectHost(gmpi::IMpUnknown* hostObject)
{
    MpGuiBase::connectHost(hostObject);
    return gmpi_sdk::queryRequiredHostInterface(hostObject, windowHost);
}

int32_t MP_STDCALL MpGuiWindowsGfxBase::createChildWindow(HWND parentWindow, HWND* returnWindow) noexcept
{
    if (returnWindow != nullptr)
        *returnWindow = nullptr;
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        // One window per object: the open one keeps working and keeps naming
        // this object; a second would be left naming it after its release.
        // The same while the first is being opened: a host may call from
        // inside its creation (its parent hears of the new child there).
        if (windowHandle != nullptr || opening)
            return gmpi::MpResultFail;
        const HWND window = openWindow(parentWindow);
        if (window == nullptr)
            return gmpi::MpResultFail;
        if (returnWindow != nullptr)
            *returnWindow = window;
        return gmpi::MpResultOk;
    });
}

HWND MpGuiWindowsGfxBase::openWindow(HWND parentWindow)
{
    // The styles first: a derived windowStyles that fails then leaves no
    // class registered for a window that never came.
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    windowStyles(style, extendedStyle);

    const bool firstWindow = openWindowCount == 0;
    if (firstWindow)
        registerWindowClass();

    // Messages sent during creation find no object in the window yet and go
    // to the default procedure.
    opening = true;
    const HWND window = CreateWindowExW(extendedStyle, win32Text(windowClassName), nullptr, style, bounds.left,
                                        bounds.top, bounds.width(), bounds.height(), parentWindow, nullptr,
                                        gmpi_sdk::moduleInstanceHandle(), nullptr);
    opening = false;
    if (window == nullptr)
    {
        // Nothing opened: nothing counts, and a class registered for this
        // window alone goes again.
        if (firstWindow)
            unregisterWindowClass();
        return nullptr;
    }
    ++openWindowCount;
    windowHandle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window;
}

int32_t MP_STDCALL MpGuiWindowsGfxBase::destroyChildWindow() noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        closeWindow();
        return gmpi::MpResultOk;
    });
}

void MpGuiWindowsGfxBase::closeWindow()
{
    if (windowHandle == nullptr)
        return;
    // The object lets the window go before the system destroys it: a host
    // that calls from inside the destruction (its parent hears of it there)
    // finds no window to close again, and may open the next one. The window
    // counts until it is gone, so the class stays for it.
    const HWND window = windowHandle;
    windowHandle = nullptr;
    DestroyWindow(window);
    if (--openWindowCount == 0)
        unregisterWindowClass();
}

int32_t MpGuiWindowsGfxBase::registerWindowClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    describeWindowClass(windowClass);
    RegisterClassExW(&windowClass);
    return 0;
}

int32_t MpGuiWindowsGfxBase::unregisterWindowClass()
{
    UnregisterClassW(win32Text(windowClassName), gmpi_sdk::moduleInstanceHandle());
    return 0;
}

int32_t MpGuiWindowsGfxBase::describeWindowClass(WNDCLASSEXW& windowClass)
{
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &MpGuiWindowsGfxBase::windowProcedure;
    windowClass.hInstance = gmpi_sdk::moduleInstanceHandle();
    windowClass.hCursor = LoadCursorW(nullptr, systemArrowCursorName());
    windowClass.lpszClassName = win32Text(windowClassName);
    return 0;
}

void MpGuiWindowsGfxBase::windowStyles(uint32_t& style, uint32_t& /*extendedStyle*/)
{
    style = WS_CHILD | WS_VISIBLE;
}

LRESULT CALLBACK MpGuiWindowsGfxBase::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam) noexcept
{
    auto* object = reinterpret_cast<MpGuiWindowsGfxBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // The system calls on the host's behalf: nothing may be thrown back.
    return gmpi_sdk::guardHostCallOr(LRESULT{0},
                                     [&] { return object->handleWindowMessage(window, message, wParam, lParam); });
}

LRESULT MpGuiWindowsGfxBase::handleWindowMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        if (GetParent(window) == nullptr)
            PostQuitMessage(0);
        return 1;
    case WM_PAINT:
    {
        PaintScope paint(window);
        onPaint(paint.deviceContext());
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 1;
    case WM_TIMER:
        onTimer();
        return 1;
    case WM_MOUSEMOVE:
        onMouseMove(mouseFlags(wParam), mousePosition(lParam));
        return 1;
    case WM_LBUTTONDOWN:
        onLeftButtonDown(mouseFlags(wParam), mousePosition(lParam));
        return 1;
    case WM_LBUTTONUP:
        onLeftButtonUp(mouseFlags(wParam), mousePosition(lParam));
        return 1;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int32_t MpGuiWindowsGfxBase::onPaint(HDC /*deviceContext*/)
{
    return 0;
}

int32_t MpGuiWindowsGfxBase::onLeftButtonDown(uint32_t /*flags*/, MpPoint /*point*/)
{
    return 0;
}

int32_t MpGuiWindowsGfxBase::onLeftButtonUp(uint32_t /*flags*/, MpPoint /*point*/)
{
    return 0;
}

int32_t MpGuiWindowsGfxBase::onMouseMove(uint32_t /*flags*/, MpPoint /*point*/)
{
    return 0;
}

int32_t MpGuiWindowsGfxBase::onTimer()
{
    return 0;
}

void MpGuiWindowsGfxBase::invalidate(const RECT* rect, bool erase)
{
    if (windowHandle != nullptr)
        InvalidateRect(windowHandle, rect, erase ? 1 : 0);
}

bool MpGuiWindowsGfxBase::hasMouseCapture() const
{
    // Without a window there is nothing to hold the capture (GetCapture
    // answers null then too, which must not count as holding it).
    return windowHandle != nullptr && GetCapture() == windowHandle;
}

void MpGuiWindowsGfxBase::captureMouse()
{
    SetCapture(windowHandle);
}

void MpGuiWindowsGfxBase::releaseMouseCapture()
{
    ReleaseCapture();
}
