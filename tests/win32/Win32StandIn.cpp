// The stand-in window manager: see Win32StandIn.h.

#include "Win32StandIn.h"

#include <algorithm>
#include <cstring>

namespace win32_stand_in
{
namespace
{
// Imitates the window manager on one shared State, which holds the windows, the classes and a log
// of the calls made. CreateWindowExW copies the class's procedure into the window, deliver runs it
// for each message, and the procedure calls back into these functions, which change the same
// State. Because of that re-entry, pointers into the lists must not be kept across a delivered
// message. Calls are mostly logged before their arguments are checked, so failed attempts can be
// counted too.
State current;
// Not part of State, so reset leaves it alone and a handle from an earlier test is not given out
// again.
uintptr_t nextHandle = 0x1000;

// The first handle is 0x1010 and each later one is 0x10 higher, which leaves room between them for
// values derived from a handle.
template <class Handle>
Handle makeHandle()
{
    nextHandle += 0x10;
    return reinterpret_cast<Handle>(nextHandle);
}

// Null becomes an empty string, since building a string from a null pointer is undefined.
std::u16string textOf(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Treats null and destroyed handles as no window. The pointer leads into the vector and ends when
// a new window makes it grow.
Window* liveWindow(HWND handle)
{
    for (auto& window : current.windows)
        if (window.handle == handle && handle != nullptr && !window.destroyed)
            return &window;
    return nullptr;
}

// Name and instance must both match: two modules can each have a class of the same name.
RegisteredClass* registeredClass(const std::u16string& name, HINSTANCE instance)
{
    for (auto& entry : current.classes)
        if (entry.name == name && entry.description.hInstance == instance)
            return &entry;
    return nullptr;
}

// Runs a window's procedure the way the system does: with whatever the
// window holds at that moment.
LRESULT deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* window = liveWindow(handle);
    if (!window || !window->procedure)
        return 0;
    // The window pointer is not used once the procedure runs, since the procedure may create
    // windows and so move the list.
    return window->procedure(handle, message, wParam, lParam);
}
} // namespace

HINSTANCE moduleInstance()
{
    return reinterpret_cast<HINSTANCE>(uintptr_t{0x400000});
}

HCURSOR arrowCursor()
{
    return reinterpret_cast<HCURSOR>(uintptr_t{0x7F00});
}

// One above the window handle: window 0x1010 gives 0x1011, which cannot be another window's handle
// as those are 0x10 apart.
HDC paintContextFor(HWND window)
{
    return reinterpret_cast<HDC>(reinterpret_cast<uintptr_t>(window) + 1);
}

// Returns the live object, not a copy, so a reference a test keeps shows later calls as well.
const State& state()
{
    return current;
}

void reset()
{
    current = State{};
}

// Adds the window directly, without a class, a procedure or a creation log entry. Messages sent to
// it answer 0.
HWND makeHostWindow()
{
    Window window;
    window.handle = makeHandle<HWND>();
    window.width = 640;
    window.height = 480;
    current.windows.push_back(window);
    return window.handle;
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return deliver(window, message, wParam, lParam);
}

// Unlike liveWindow, this also finds destroyed windows, so tests can examine them after closing.
const Window* findWindow(HWND handle)
{
    for (const auto& window : current.windows)
        if (window.handle == handle)
            return &window;
    return nullptr;
}

const RegisteredClass* findClass(const std::u16string& name, HINSTANCE instance)
{
    return registeredClass(name, instance);
}
} // namespace win32_stand_in

using namespace win32_stand_in;

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    ++current.registerCalls;
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpszClassName)
        return 0;
    const std::u16string name(windowClass->lpszClassName);
    if (registeredClass(name, windowClass->hInstance))
        return 0; // already registered, as the system refuses it
    RegisteredClass entry{*windowClass, name};
    current.classes.push_back(entry);
    // The caller's name text may not outlive the call, so the description is pointed at the
    // entry's own copy. This is done after push_back, because the local entry's text ends with
    // this function.
    current.classes.back().description.lpszClassName = current.classes.back().name.c_str();
    ++current.successfulRegistrations;
    // The first atom is 0xC001; zero is kept for failure.
    return static_cast<ATOM>(0xC000 + current.successfulRegistrations);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    ++current.unregisterCalls;
    const std::u16string name = textOf(className);
    auto found = std::find_if(current.classes.begin(), current.classes.end(), [&](const RegisteredClass& entry) {
        return entry.name == name && entry.description.hInstance == instance;
    });
    if (found == current.classes.end())
        return 0;
    // The system keeps a class while windows of it are open.
    for (const auto& window : current.windows)
        if (!window.destroyed && window.className == name && window.instance == instance)
            return 0;
    current.classes.erase(found);
    // Keep each description's name pointing at its own entry after the move.
    for (auto& entry : current.classes)
        entry.description.lpszClassName = entry.name.c_str();
    ++current.successfulUnregistrations;
    return 1;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName)
{
    if (instance == nullptr && cursorName == IDC_ARROW)
        return arrowCursor();
    return nullptr;
}

HWND CreateWindowExW(DWORD extendedStyle, LPCWSTR className, LPCWSTR /*windowName*/, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU /*menu*/, HINSTANCE instance, void* /*parameter*/)
{
    const RegisteredClass* windowClass = registeredClass(textOf(className), instance);
    // A child window needs a living parent; a null or already destroyed one makes the creation
    // fail.
    const bool childWithoutParent = (style & WS_CHILD) != 0 && liveWindow(parent) == nullptr;
    if (!windowClass || childWithoutParent)
    {
        // A refused creation is logged as a null handle, so attempts and successes can be told
        // apart.
        current.createCalls.push_back(nullptr);
        return nullptr;
    }

    Window window;
    window.handle = makeHandle<HWND>();
    window.parent = parent;
    window.className = windowClass->name;
    window.instance = instance;
    window.style = style;
    window.extendedStyle = extendedStyle;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.procedure = windowClass->description.lpfnWndProc;
    // The window must be in the list before the messages below, because deliver finds it by its
    // handle.
    current.windows.push_back(window);
    current.createCalls.push_back(window.handle);

    // The system talks to a new window before CreateWindowExW returns.
    deliver(window.handle, WM_NCCREATE, 0, 0);
    deliver(window.handle, WM_CREATE, 0, 0);
    return window.handle;
}

// Sends WM_DESTROY to the window, then destroys its children, then sends WM_NCDESTROY. The window
// is marked destroyed only after that, as deliver, GetParent and the user data calls work on live
// windows alone.
BOOL DestroyWindow(HWND handle)
{
    current.destroyCalls.push_back(handle);
    if (!liveWindow(handle))
        return 0;
    deliver(handle, WM_DESTROY, 0, 0);
    // Children go with their parent.
    std::vector<HWND> children;
    for (const auto& window : current.windows)
        if (window.parent == handle && !window.destroyed)
            children.push_back(window.handle);
    for (HWND child : children)
        DestroyWindow(child);
    deliver(handle, WM_NCDESTROY, 0, 0);
    // Looked up again, since the procedures called above may have moved the list.
    if (Window* window = liveWindow(handle))
        window->destroyed = true;
    if (current.capture == handle)
        current.capture = nullptr;
    return 1;
}

// Only the user data slot is supported. A zero answer can mean failure or a previous value of
// zero, as on Windows.
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value)
{
    Window* window = liveWindow(handle);
    if (!window || index != GWLP_USERDATA)
        return 0;
    const LONG_PTR previous = window->userData;
    window->userData = value;
    return previous;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index)
{
    const Window* window = liveWindow(handle);
    if (!window || index != GWLP_USERDATA)
        return 0;
    return window->userData;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before acting, so a WM_CLOSE comes ahead of the destruction messages it causes.
    current.defaultProcedure.push_back({handle, message, wParam, lParam});
    switch (message)
    {
    case WM_NCCREATE:
        return 1; // creation goes on
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}

// The attempt is logged even when it fails, so begun and ended paints can be compared by count.
HDC BeginPaint(HWND handle, PAINTSTRUCT* paint)
{
    current.paintsBegun.push_back(handle);
    if (!liveWindow(handle) || !paint)
        return nullptr;
    std::memset(paint, 0, sizeof(*paint));
    paint->hdc = paintContextFor(handle);
    return paint->hdc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* /*paint*/)
{
    current.paintsEnded.push_back(handle);
    return 1;
}

// Null means either no parent or no live window, so a procedure has to ask before its own window
// is marked destroyed.
HWND GetParent(HWND handle)
{
    const Window* window = liveWindow(handle);
    return window ? window->parent : nullptr;
}

void PostQuitMessage(int exitCode)
{
    current.quitMessages.push_back(exitCode);
}

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    if (!liveWindow(handle))
        return 0;
    // A null rectangle means the whole window; the log notes that in its own flag beside an empty
    // rectangle.
    current.invalidations.push_back({handle, rect == nullptr, rect ? *rect : RECT{}, erase});
    return 1;
}

HWND GetCapture()
{
    return current.capture;
}

// A null or destroyed handle clears the capture. The previous holder is returned either way.
HWND SetCapture(HWND handle)
{
    const HWND previous = current.capture;
    current.capture = liveWindow(handle) ? handle : nullptr;
    return previous;
}

BOOL ReleaseCapture()
{
    current.capture = nullptr;
    return 1;
}

// Succeeds for any flags and name as long as there is somewhere to write the result, and gives the
// same instance that moduleInstance reports.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    current.moduleLookups.push_back(flags);
    current.moduleAddresses.push_back(moduleName);
    if (!module)
        return 0;
    *module = moduleInstance();
    return 1;
}
