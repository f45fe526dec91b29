#pragma once

// The one place that knows which processors a build's kernels are for, how a
// single function is compiled for instruction sets beyond the build's
// baseline, and how the processor is asked what it has. Each kernel names its
// own sets, once (see instructionSetsOf); the kernels themselves are listed in
// Utf8KernelChoice.cpp.
//
// x86 builds, 32- and 64-bit, carry the x86 kernels (GMPI_UTF8_X86; the ones
// that use 64-bit instructions only on x86-64, GMPI_UTF8_X86_64); the library
// still runs on any x86 processor, because only the functions marked with the
// target macros below use the wider instruction sets, and they run only after
// the processor has been asked. 64-bit ARM builds carry the NEON kernel, which
// needs no question: every such processor has NEON. Every build carries the
// portable kernel, and a build that defines GMPI_UTF8_PORTABLE_ONLY nothing else.

#if !defined(GMPI_UTF8_PORTABLE_ONLY) && (defined(__x86_64__) || defined(_M_X64))
#define GMPI_UTF8_X86_64 1
#else
#define GMPI_UTF8_X86_64 0
#endif

#if !defined(GMPI_UTF8_PORTABLE_ONLY) && (GMPI_UTF8_X86_64 || defined(__i386__) || defined(_M_IX86))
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
#include <cpuid.h>
#else
#include <intrin.h>
#endif
#endif

#include <cstdint>
#include <stdexcept>
#include <string_view>

// A function compiled for the instruction sets of a kernel, written as the
// compilers' target attribute writes them ("avx2,bmi,..."). MSVC compiles every
// intrinsic as it stands; no marking is needed there.
#if GMPI_UTF8_X86 && (defined(__GNUC__) || defined(__clang__))
#define GMPI_UTF8_TARGET(sets) __attribute__((target(sets)))
#else
#define GMPI_UTF8_TARGET(sets)
#endif

// A block function inlined into its kernel's loop whatever the compiler's
// own measure of its size: a call per block would pass its vectors through
// memory.
#if defined(__GNUC__) || defined(__clang__)
#define GMPI_UTF8_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define GMPI_UTF8_INLINE __forceinline
#else
#define GMPI_UTF8_INLINE inline
#endif


namespace gmpi_sdk::utf8_detail
{
// Instruction sets beyond the build's baseline, one bit each.
using InstructionSets = std::uint32_t;

namespace sets
{
inline constexpr InstructionSets popcnt = 1u << 0;
inline constexpr InstructionSets lzcnt = 1u << 1;
inline constexpr InstructionSets bmi = 1u << 2;
inline constexpr InstructionSets bmi2 = 1u << 3;
inline constexpr InstructionSets avx2 = 1u << 4;
inline constexpr InstructionSets avx512f = 1u << 5;
inline constexpr InstructionSets avx512bw = 1u << 6;
inline constexpr InstructionSets avx512vl = 1u << 7;
inline constexpr InstructionSets avx512vbmi = 1u << 8;
inline constexpr InstructionSets avx512vbmi2 = 1u << 9;
inline constexpr InstructionSets sse2 = 1u << 10; // beyond the baseline on 32-bit x86 only
} // namespace sets

// The sets of a kernel's target list. Each kernel declares its list once, as
// a macro, and hands it both to GMPI_UTF8_TARGET and, through this function
// in a constant, to the processor check. A name not known here is no
// constant expression, so a kernel cannot be built for a set the check would
// not ask about.
constexpr InstructionSets instructionSetsOf(std::string_view list)
{
    constexpr struct
    {
        std::string_view name;
        InstructionSets set;
    } known[] = {
        {"sse2", sets::sse2},             {"popcnt", sets::popcnt},         {"lzcnt", sets::lzcnt},           {"bmi", sets::bmi},
        {"bmi2", sets::bmi2},             {"avx2", sets::avx2},             {"avx512f", sets::avx512f},
        {"avx512bw", sets::avx512bw},     {"avx512vl", sets::avx512vl},     {"avx512vbmi", sets::avx512vbmi},
        {"avx512vbmi2", sets::avx512vbmi2},
    };
    InstructionSets all = 0;
    while (!list.empty())
    {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        InstructionSets found = 0;
        for (const auto& entry : known)
            if (entry.name == name)
                found = entry.set;
        if (found == 0)
            throw std::invalid_argument("an instruction set the processor check does not know");
        all |= found;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return all;
}

#if GMPI_UTF8_X86
// The one place that asks the processor (CPUID) and the system (XGETBV: which
// registers it saves) what the kernels may use.
#if defined(__GNUC__) || defined(__clang__)
inline void askCpuid(unsigned leaf, unsigned subleaf, unsigned (&registers)[4])
{
    __cpuid_count(leaf, subleaf, registers[0], registers[1], registers[2], registers[3]);
}

GMPI_UTF8_TARGET("xsave") inline unsigned long long registersTheSystemSaves()
{
    return _xgetbv(0);
}
#else
inline void askCpuid(unsigned leaf, unsigned subleaf, unsigned (&registers)[4])
{
    int info[4];
    __cpuidex(info, static_cast<int>(leaf), static_cast<int>(subleaf));
    for (int i = 0; i < 4; ++i)
        registers[i] = static_cast<unsigned>(info[i]);
}

inline unsigned long long registersTheSystemSaves()
{
    return _xgetbv(0);
}
#endif

inline InstructionSets processorInstructionSets()
{
    unsigned r[4];
    askCpuid(0, 0, r);
    const unsigned highestLeaf = r[0];
    if (highestLeaf < 1)
        return 0;
    askCpuid(1, 0, r);
    const unsigned features1 = r[2];
    InstructionSets has = 0;
    if (r[3] & (1u << 26))
        has |= sets::sse2;
    if (features1 & (1u << 23))
        has |= sets::popcnt;
    askCpuid(0x80000000u, 0, r);
    if (r[0] >= 0x80000001u)
    {
        askCpuid(0x80000001u, 0, r);
        if (r[2] & (1u << 5))
            has |= sets::lzcnt;
    }
    if (highestLeaf < 7)
        return has;
    askCpuid(7, 0, r);
    const unsigned ebx = r[1];
    const unsigned ecx = r[2];
    if (ebx & (1u << 3))
        has |= sets::bmi;
    if (ebx & (1u << 8))
        has |= sets::bmi2;
    // The vector sets count only where the system saves their registers:
    // XMM and YMM for AVX2, and the mask and upper ZMM registers for AVX-512.
    const bool systemSaves = (features1 & (1u << 27)) != 0; // OSXSAVE
    const unsigned long long saved = systemSaves ? registersTheSystemSaves() : 0;
    const bool avx = (features1 & (1u << 28)) != 0;
    if (avx && (saved & 0x6) == 0x6 && (ebx & (1u << 5)))
        has |= sets::avx2;
    if (avx && (saved & 0xE6) == 0xE6)
    {
        if (ebx & (1u << 16))
            has |= sets::avx512f;
        if (ebx & (1u << 30))
            has |= sets::avx512bw;
        if (ebx & (1u << 31))
            has |= sets::avx512vl;
        if (ecx & (1u << 1))
            has |= sets::avx512vbmi;
        if (ecx & (1u << 6))
            has |= sets::avx512vbmi2;
    }
    return has;
}

// Whether the processor (and the system) offer every set needed; asked once.
inline bool processorHas(InstructionSets needed)
{
    static const InstructionSets has = processorInstructionSets();
    return (has & needed) == needed;
}
#else
// The portable and NEON kernels need nothing beyond the baseline.
inline bool processorHas(InstructionSets needed)
{
    return needed == 0;
}
#endif
} // namespace gmpi_sdk::utf8_detail
