#pragma once

// How every fuzzer here reports a property that does not hold: its name and
// what failed on standard error, then abort, so that libFuzzer (or the
// replay program) keeps the input that showed it. Each fuzzer defines
// fuzzerName ("drawing fuzzer", ...).

#include <cstdio>
#include <cstdlib>

extern const char* const fuzzerName;

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", fuzzerName, what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}
