#include "CompositedWindow.h"

#include <vector>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/render/CheckedDrawingContext.h>
#include "render/GdiPlusBackend.h"

namespace module_host
{
namespace
{
constexpr wchar_t surfaceClassName[] = L"ModuleHostCompositedSurface";
// How often the window looks whether the object asked to be drawn again.
constexpr UINT lookTimer = 1;
constexpr UINT lookEvery = 30; // ms

int32_t pointerFlags(WPARAM held)
{
    int32_t flags = 0;
    if (held & MK_LBUTTON)
        flags |= gmpi::MP_POINTER_LEFT;
    if (held & MK_RBUTTON)
        flags |= gmpi::MP_POINTER_RIGHT;
    if (held & MK_MBUTTON)
        flags |= gmpi::MP_POINTER_MIDDLE;
    if (held & MK_SHIFT)
        flags |= gmpi::MP_MODIFIER_SHIFT;
    if (held & MK_CONTROL)
        flags |= gmpi::MP_MODIFIER_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        flags |= gmpi::MP_MODIFIER_ALT;
    return flags;
}

// A straight-alpha pixel over the window's white background.
uint32_t overWhite(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
    {
        const uint32_t channel = (pixel >> shift) & 0xFF;
        out |= ((channel * alpha + 255 * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}
} // namespace

CompositedWindow::CompositedWindow(HWND parent, MpSize placed, GuiObject& drawn, HostObject& hostObject)
    : object(drawn), host(hostObject), size(placed), invalidationsSeen(hostObject.invalidations())
{
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    description.lpszClassName = surfaceClassName;
    RegisterClassExW(&description); // refused when already registered: the class stays the same
    window = CreateWindowExW(0, surfaceClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, size.width, size.height, parent,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw HostError("the system refused the window of the composited object (error " +
                        std::to_string(GetLastError()) + ")");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(window, lookTimer, lookEvery, nullptr);
}

CompositedWindow::~CompositedWindow()
{
    if (window && IsWindow(window))
    {
        KillTimer(window, lookTimer);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

void CompositedWindow::repaintIfAsked()
{
    if (host.invalidations() == invalidationsSeen)
        return;
    invalidationsSeen = host.invalidations();
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK CompositedWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CompositedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message)
    {
    case WM_PAINT:
        self->paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers the whole window
    case WM_TIMER:
        self->repaintIfAsked();
        return 0;
    case WM_LBUTTONDOWN:
        self->mouse(PointerAction::Down, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        self->mouse(PointerAction::Move, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        self->mouse(PointerAction::Up, wParam, lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CompositedWindow::paint()
{
    PAINTSTRUCT painting;
    HDC target = BeginPaint(window, &painting);
    drawNote.clear();
    try
    {
        mpsdk_render::GdiPlusBackend picture(size.width, size.height);
        mpsdk_render::CheckedDrawingContext context(picture);
        context.beginDraw();
        const int32_t drawn = object.draw(context.forModule());
        context.endDraw();
        if (drawn != gmpi::MpResultOk)
            drawNote = "draw answered " + resultText(drawn);
        else if (context.refusalCount() > 0)
            drawNote = "the drawing context refused " + context.refusals().front();
        std::vector<uint32_t> pixels = picture.pixels();
        for (uint32_t& pixel : pixels)
            pixel = overWhite(pixel);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.width;
        info.bmiHeader.biHeight = -size.height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(target, 0, 0, static_cast<DWORD>(size.width), static_cast<DWORD>(size.height), 0, 0, 0,
                          static_cast<UINT>(size.height), pixels.data(), &info, DIB_RGB_COLORS);
    }
    catch (const std::exception& error)
    {
        drawNote = std::string("the drawing failed: ") + error.what();
    }
    EndPaint(window, &painting);
    invalidationsSeen = host.invalidations();
}

void CompositedWindow::mouse(PointerAction action, WPARAM held, LPARAM point)
{
    const float x = static_cast<float>(static_cast<int16_t>(LOWORD(point)));
    const float y = static_cast<float>(static_cast<int16_t>(HIWORD(point)));
    const bool inside = x >= 0 && y >= 0 && x < static_cast<float>(size.width) && y < static_cast<float>(size.height);
    // Outside its rectangle the object hears the pointer only while it holds
    // the capture.
    if (!inside && !host.captured())
        return;
    try
    {
        object.pointer(action, pointerFlags(held), x, y);
    }
    catch (const std::exception&)
    {
        // A refusal is in the trace; the window goes on.
    }
    // The system's capture follows the object's, so a drag goes on outside.
    if (host.captured() && GetCapture() != window)
        SetCapture(window);
    else if (!host.captured() && GetCapture() == window)
        ReleaseCapture();
    repaintIfAsked();
}
} // namespace module_host
