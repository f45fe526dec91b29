#pragma once

// The one place that knows which instruction sets the UTF-8 kernels are
// built for, how a single function is compiled for an instruction set beyond
// the build's baseline, and how the processor is asked what it has.
//
// x86-64 builds carry the SSE2, AVX2 and AVX-512 kernels; the library still
// runs on any x86-64 processor, because only the functions marked with the
// target macros below use the wider instruction sets, and they run only after
// the processor has been asked. 64-bit ARM builds carry the NEON kernel, which
// needs no question: every such processor has NEON. Every other build (and a
// build that defines GMPI_UTF8_PORTABLE_ONLY) carries the portable kernel alone.

#if !defined(GMPI_UTF8_PORTABLE_ONLY) && (defined(__x86_64__) || defined(_M_X64))
#define GMPI_UTF8_X86 1
#else
#define GMPI_UTF8_X86 0
#endif

#if !defined(GMPI_UTF8_PORTABLE_ONLY) && (defined(__aarch64__) || defined(_M_ARM64))
#define GMPI_UTF8_NEON 1
#else
#define GMPI_UTF8_NEON 0
#endif

#if GMPI_UTF8_X86
// GCC 12 takes the undefined upper halves inside some AVX-512 intrinsics for
// uninitialised values (a false report, fixed in later releases).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define GMPI_UTF8_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))
#define GMPI_UTF8_TARGET_AVX512 \
    __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))
#else
// MSVC compiles every intrinsic as it stands; no marking is needed.
#include <intrin.h>
#define GMPI_UTF8_TARGET_AVX2
#define GMPI_UTF8_TARGET_AVX512
#endif

namespace gmpi_sdk::utf8_detail
{
#if defined(__GNUC__) || defined(__clang__)
inline bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

// The AVX-512 kernel also needs byte and word compression (VBMI2).
inline bool processorHasAvx512()
{
    __builtin_cpu_init();
    return processorHasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2");
}
#else
struct ProcessorFeatures
{
    bool avx2 = false;
    bool avx512 = false;
};

inline ProcessorFeatures askProcessor()
{
    ProcessorFeatures has;
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7)
        return has;
    __cpuid(info, 1);
    const bool popcnt = (info[2] & (1 << 23)) != 0;
    const bool osSavesState = (info[2] & (1 << 27)) != 0; // XSAVE enabled by the system
    const bool avx = (info[2] & (1 << 28)) != 0;
    if (!osSavesState || !avx || !popcnt)
        return has;
    const unsigned long long saved = _xgetbv(0);
    __cpuidex(info, 7, 0);
    const unsigned ebx = static_cast<unsigned>(info[1]);
    const unsigned ecx = static_cast<unsigned>(info[2]);
    has.avx2 = (saved & 6) == 6 && (ebx & (1u << 5)) && (ebx & (1u << 3)) && (ebx & (1u << 8));
    // AVX-512 F, BW, VL, VBMI, VBMI2, and the system saving the mask and upper registers.
    has.avx512 = has.avx2 && (saved & 0xE6) == 0xE6 && (ebx & (1u << 16)) && (ebx & (1u << 30)) &&
                 (ebx & (1u << 31)) && (ecx & (1u << 1)) && (ecx & (1u << 6));
    return has;
}

inline bool processorHasAvx2()
{
    return askProcessor().avx2;
}

inline bool processorHasAvx512()
{
    return askProcessor().avx512;
}
#endif
} // namespace gmpi_sdk::utf8_detail
#endif
