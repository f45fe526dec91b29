#pragma once

// The Win32 window management the windowed drawing base uses. On Windows it
// is the real API. Elsewhere a small stand-in of our own provides the same
// types and calls and records what is asked of it, so the windowing logic can
// be built and tested on any platform.
//
// Win32 takes wide text as its own 16-bit unit type; win32Text turns our
// char16_t literals into that type (the two have the same representation).

#if !defined(_WIN32) && !defined(MPSDK_WIN32_STAND_IN)
#error "Win32 window management is available on Windows, or with the tests' Win32 stand-in"
#endif
#include <mpsdk/interfaces/WindowTypes.h>

static_assert(sizeof(WCHAR) == sizeof(char16_t), "Win32 wide text is 16-bit units");

inline LPCWSTR win32Text(const char16_t* text)
{
    return reinterpret_cast<LPCWSTR>(text);
}

// The system's arrow cursor (IDC_ARROW) by its wide resource name, whatever
// the character-set setting of the build.
inline LPCWSTR systemArrowCursorName()
{
    return MAKEINTRESOURCEW(32512);
}
