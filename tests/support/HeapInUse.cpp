#include "HeapInUse.h"

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_IN_USE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_IN_USE_ASAN 1
#endif
#endif

#if defined(HEAP_IN_USE_ASAN)
// The sanitizer runtime counts every live allocation of the process, the
// module's included.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#elif defined(_WIN32)
#include <windows.h>
// Version 2 takes the call from kernel32: no extra library to link.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace testing_host
{
HeapMeasure heapInUse()
{
#if defined(HEAP_IN_USE_ASAN)
    return {__sanitizer_get_current_allocated_bytes(), true};
#elif defined(_WIN32)
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return {};
    return {counters.PrivateUsage, false};
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return {info.uordblks + info.hblkhd, true};
#else
    return {};
#endif
}
} // namespace testing_host
