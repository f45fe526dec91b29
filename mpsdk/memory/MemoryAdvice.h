#pragma once

// Advice to the system about how a range of memory will be used: the one
// place where the module asks for large pages. Each platform has its own
// implementation file (platform/posix, platform/windows), chosen by the build.

#include <cstddef>

namespace gmpi_sdk::platform
{
// The least range worth backing with large pages: one large page.
constexpr std::size_t hugePageAdviceMinimum = std::size_t{2} << 20;

// Asks the system to back the range [start, start + bytes) with large pages
// where it can (on Linux, transparent huge pages through madvise), so that its
// first touch costs one fault per large page instead of one per 4 KiB page.
// Call it on freshly reserved memory before the first write. Ranges below
// hugePageAdviceMinimum are left alone; where the system offers nothing, or
// refuses, nothing happens. Changes no content, never fails, never throws.
void adviseHugePages(void* start, std::size_t bytes) noexcept;
} // namespace gmpi_sdk::platform

// Code written against mpsdk 1.0 names this namespace platform. Where the
// header of that name is on the include path (a build that links
// mpsdk::compat; an installed package, which holds it beside this one), it
// is declared too. Nothing of this project links mpsdk::compat, so its own
// code cannot use it.
#if __has_include(<mpsdk/compat/PlatformNamespace.h>)
#include <mpsdk/compat/PlatformNamespace.h>
#endif
