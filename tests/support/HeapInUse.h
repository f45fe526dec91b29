#pragma once

// How much heap memory the process holds at this moment: for tests that
// check a long run does not make memory grow.

#include <cstddef>

namespace testing_host
{
struct HeapMeasure
{
    size_t bytes = 0;
    // True when bytes counts exactly the bytes allocated and not yet freed
    // (the sanitizers' allocator, glibc's malloc); false when it is only the
    // process's private memory, which grows in pages and lags behind frees.
    bool exact = false;
};

HeapMeasure heapInUse();
} // namespace testing_host
