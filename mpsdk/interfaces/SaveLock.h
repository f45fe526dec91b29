#pragma once

// The byte range of a file that a save writing it in place locks, on every
// platform, for as long as it runs: one byte far past any text's end, so the
// lock keeps other saves of the same file out (through any of its names)
// without denying any program a byte it reads or writes. Programs that look
// at a file from outside (module-host telling why a save failed) probe the
// same range.

#include <cstdint>

namespace gmpi_sdk::platform
{
constexpr uint64_t saveLockOffset = uint64_t{1} << 62;
constexpr uint64_t saveLockLength = 1;
} // namespace gmpi_sdk::platform

// Code written against mpsdk 1.0 names this namespace platform. Where the
// header of that name is on the include path (a build that links
// mpsdk::compat; an installed package, which holds it beside this one), it
// is declared too. Nothing of this project links mpsdk::compat, so its own
// code cannot use it.
#if __has_include(<mpsdk/compat/PlatformNamespace.h>)
#include <mpsdk/compat/PlatformNamespace.h>
#endif
