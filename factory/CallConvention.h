#pragma once

// Calling convention and export decoration of the binary interface.
//
// On 32-bit Windows, COM-style interfaces use __stdcall; on every 64-bit
// target there is a single convention and the macro is empty.
#if defined(_WIN32) && !defined(_WIN64)
#define MP_STDCALL __stdcall
#else
#define MP_STDCALL
#endif

// The one exported symbol of a module library. Everything else is hidden
// (the build compiles with hidden visibility by default).
#if defined(_WIN32)
#define MP_EXPORT extern "C" __declspec(dllexport)
#else
#define MP_EXPORT extern "C" __attribute__((visibility("default")))
#endif
