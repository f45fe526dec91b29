// Large pages on POSIX systems: madvise(MADV_HUGEPAGE) where the system has
// it (Linux); elsewhere nothing.

#include <mpsdk/memory/MemoryAdvice.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace gmpi_sdk::platform
{
void adviseHugePages(void* start, std::size_t bytes) noexcept
{
#if defined(MADV_HUGEPAGE)
    if (start == nullptr || bytes < hugePageAdviceMinimum)
        return;
    // madvise takes whole pages: the pages that lie entirely inside the range.
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto page = static_cast<std::uintptr_t>(pageSize > 0 ? pageSize : 4096);
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#else
    (void)start;
    (void)bytes;
#endif
}
} // namespace gmpi_sdk::platform
