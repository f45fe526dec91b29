#pragma once

// A stand-in for the part of Win32 window management that the windowed
// drawing base calls, for platforms without Win32. It behaves like a tiny
// window manager (classes registered per instance, windows with a parent, a
// user-data slot and a window procedure, mouse capture) and records every
// request, so tests can check what the drawing base asked for. Everything
// happens at once on the calling thread; nothing is drawn.
//
// Types, constants and calls carry their Win32 names and values so that the
// same drawing code compiles against either.

#include <cstdint>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

using BOOL = int;
using UINT = unsigned int;
using DWORD = uint32_t;
using ATOM = uint16_t;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPCSTR = const char*;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

struct HWND__;
struct HINSTANCE__;
struct HDC__;
struct HICON__;
struct HBRUSH__;
struct HMENU__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HDC = HDC__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HBRUSH = HBRUSH__*;
using HMENU = HMENU__*;

#define CALLBACK
#define WINAPI

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct RECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    uint8_t rgbReserved[32];
};

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// ---- constants ---------------------------------------------------------------

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;

inline constexpr int GWLP_USERDATA = -21;

inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

#define MAKEINTRESOURCEW(id) (reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(static_cast<uint16_t>(id))))
#define IDC_ARROW MAKEINTRESOURCEW(32512)

// ---- calls -------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);
HWND CreateWindowExW(DWORD extendedStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter);
BOOL DestroyWindow(HWND window);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HWND GetParent(HWND window);
void PostQuitMessage(int exitCode);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HWND GetCapture();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);

// ---- what tests see ------------------------------------------------------------

namespace win32_stand_in
{
struct RegisteredClass
{
    WNDCLASSEXW description;
    std::u16string name; // the description's class name points here
};

struct Window
{
    HWND handle = nullptr;
    HWND parent = nullptr;
    std::u16string className;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD extendedStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    LONG_PTR userData = 0;
    WNDPROC procedure = nullptr;
    bool destroyed = false;
};

struct Message
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Invalidation
{
    HWND window;
    bool wholeWindow;
    RECT rect;
    BOOL erase;
};

struct State
{
    std::vector<RegisteredClass> classes;   // registered now
    std::vector<Window> windows;            // every window made, destroyed ones too
    int registerCalls = 0;
    int successfulRegistrations = 0;
    int unregisterCalls = 0;
    int successfulUnregistrations = 0;
    std::vector<HWND> createCalls;          // the handle each CreateWindowExW answered
    std::vector<HWND> destroyCalls;         // each window DestroyWindow was asked to destroy
    std::vector<Message> defaultProcedure;  // every message handed to DefWindowProcW
    std::vector<HWND> paintsBegun;
    std::vector<HWND> paintsEnded;
    std::vector<int> quitMessages;
    std::vector<Invalidation> invalidations;
    std::vector<DWORD> moduleLookups;       // the flags of each GetModuleHandleExA
    std::vector<LPCSTR> moduleAddresses;    // the address each lookup was given
    HWND capture = nullptr;
};

// The handle GetModuleHandleExA answers for any address.
HINSTANCE moduleInstance();
// The cursor LoadCursorW answers for IDC_ARROW of the system.
HCURSOR arrowCursor();
// The device context BeginPaint hands out for a window.
HDC paintContextFor(HWND window);

const State& state();
// Forgets every class, window and record.
void reset();

// A top-level window of the host's, to be a parent; it has no procedure.
HWND makeHostWindow();
// Delivers a message to a window's procedure (as SendMessageW would) and
// answers its result; 0 for a window that is unknown, destroyed or has no
// procedure.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window's record, or null when the handle was never made.
const Window* findWindow(HWND window);
// The class registered now under the name and instance, or null.
const RegisteredClass* findClass(const std::u16string& name, HINSTANCE instance);
} // namespace win32_stand_in
