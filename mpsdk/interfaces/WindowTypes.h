#pragma once

// The system's window types (HWND and the rest of Win32 window management)
// that the windowed drawing interface is declared in: the real ones on
// Windows, and elsewhere those of the tests' recording Win32 stand-in
// (tests/win32), for a build that supplies it; elsewhere nothing.

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(MPSDK_WIN32_STAND_IN)
#include <Win32StandIn.h>
#endif
