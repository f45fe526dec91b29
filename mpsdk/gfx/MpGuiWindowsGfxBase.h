#pragma once

// First-generation GUI base for objects that draw into a child window of
// their own. The host asks the object for its preferred size, gives it its
// rectangle, and has it open and close a child window of class
// "DefaultMpWClass" inside a parent window of the host's. The window's
// messages reach the handlers below, which derived classes override.
//
// The class is registered by the object that opens the first window in the
// process (so that object's describeWindowClass decides it for all) and
// unregistered by the object that closes the last one.
//
// One window per object: a second createChildWindow while the first is open
// is refused and leaves the first working. A window the system refused to
// create counts for nothing: no open window, and a class registered for it
// alone is unregistered again.

#include <cstdint>

#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/WindowedDrawing.h>
#include <mpsdk/gfx/DrawingArea.h>
#include <mpsdk/gfx/MpGeometry.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/gui/MpGuiBase.h>
#include <mpsdk/platform/Win32Api.h>

// IMpGraphicsWinGdi is answered with that base part, every other identifier
// as MpGuiBase answers it; one count for every interface of the object
// (MpGuiBase's).
class MpGuiWindowsGfxBase
    : public DrawingArea<gmpi_sdk::Extends<MpGuiBase, gmpi_sdk::Directly<IMpGraphicsWinGdi>>>
{
public:
    // The window class that every child window of these bases belongs to.
    static constexpr char16_t windowClassName[] = u"DefaultMpWClass";

    MpGuiWindowsGfxBase() = default;
    // A window still open is closed first, so that no message can reach a
    // deleted object.
    ~MpGuiWindowsGfxBase() override;

    // IMpGraphicsWinGdi
    // Opens the object's one window (see IMpGraphicsWinGdi for the rules).
    int32_t MP_STDCALL createChildWindow(HWND parentWindow, HWND* returnWindow) noexcept final;
    int32_t MP_STDCALL destroyChildWindow() noexcept final;

    // Child windows open across all objects of the windowed bases.
    static int32_t openWindows() { return openWindowCount; }

protected:
    // Routes a message of the object's window to the handlers below.
    virtual LRESULT handleWindowMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
    // Describes "DefaultMpWClass": redraw on resize, the module's window
    // procedure and instance, the arrow cursor; nothing else.
    virtual int32_t describeWindowClass(WNDCLASSEXW& windowClass);
    // A visible child window; the extended style is left as given.
    virtual void windowStyles(uint32_t& style, uint32_t& extendedStyle);
    virtual int32_t registerWindowClass();
    virtual int32_t unregisterWindowClass();

    // Handlers for derived classes; the base's do nothing and answer 0.
    virtual int32_t onPaint(HDC deviceContext);
    virtual int32_t onLeftButtonDown(uint32_t flags, MpPoint point);
    virtual int32_t onLeftButtonUp(uint32_t flags, MpPoint point);
    virtual int32_t onMouseMove(uint32_t flags, MpPoint point);
    virtual int32_t onTimer();

    // Takes IMpUiHost, then IMpWindowGfxHost; a missing one raises
    // "host Interfaces not supported". Answers the last query's result code.
    int32_t connectHost(gmpi::IMpUnknown* hostObject) override;

    // Has the open window redrawn (the whole window when rect is null);
    // nothing when no window is open.
    void invalidate(const RECT* rect = nullptr, bool erase = true);
    // Whether the open window holds the mouse capture; false without one.
    bool hasMouseCapture() const;
    void captureMouse();
    void releaseMouseCapture();

    HWND windowHandle = nullptr;
    IMpWindowGfxHost* windowHost = nullptr;

private:
    // The class's window procedure: routes to the object the window names,
    // through the guarded layer (an exception answers 0).
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    // Registers the class when no window is open yet, creates the window and
    // counts it only when it exists. Answers the new window or null.
    HWND openWindow(HWND parentWindow);

    // Destroys the open window and, when it was the last, has this object
    // unregister the class.
    void closeWindow();

    static inline int32_t openWindowCount = 0;
    // Inside the system's creation of this object's window.
    bool opening = false;
};
