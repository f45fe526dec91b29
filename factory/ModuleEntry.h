#pragma once

// The one function a module library exports, and the type a host holds it by.
//
// A host finds MP_GetFactory by its plain name in the loaded library, casts
// what the platform's loader answers to gmpi::MpGetFactoryFunction and calls
// it; the answer is the module's factory as gmpi::IMpUnknown, with one
// reference. Every host-side caller uses this one declaration, so the
// calling convention (MP_STDCALL, __stdcall on 32-bit Windows) can never be
// left out.
//
// A module defines the function once, in the framework's entry source, which
// the build compiles into each module. On Windows the export comes from the
// module's .def file by its plain name only (a __declspec(dllexport) would add
// the decorated MP_GetFactory@4 on 32-bit); elsewhere the declaration below
// gives it default visibility in a library built with hidden visibility, and
// the version script hides everything else.

#include <cstdint>

#include "CallConvention.h"

#if defined(_WIN32)
#define MP_ENTRY_VISIBILITY
#else
#define MP_ENTRY_VISIBILITY __attribute__((visibility("default")))
#endif

extern "C" MP_ENTRY_VISIBILITY int32_t MP_STDCALL MP_GetFactory(void** returnInterface) noexcept;

namespace gmpi
{
// MP_GetFactory as a host holds it after looking it up by name.
using MpGetFactoryFunction = int32_t(MP_STDCALL*)(void** returnInterface);
} // namespace gmpi
