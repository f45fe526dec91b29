#pragma once

// Calling convention of the binary interface.
//
// On 32-bit Windows, COM-style interfaces use __stdcall; on every 64-bit
// target there is a single convention and the macro is empty.
#if defined(_WIN32) && !defined(_WIN64)
#define MP_STDCALL __stdcall
#else
#define MP_STDCALL
#endif

// The entry function's declaration and export rules: ModuleEntry.h.
