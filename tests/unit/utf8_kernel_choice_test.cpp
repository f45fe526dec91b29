// The choice among the UTF-8 kernels: what the processor supports, forcing one
// for tests, and the return to the automatic choice.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string_view>

#include <mpsdk/utf8/Utf8Conversion.h>
#include <mpsdk/utf8/Utf8Kernel.h>

namespace utf8 = gmpi_sdk::utf8_detail;

TEST(Utf8KernelChoice, PortableIsAlwaysSupportedAndTheWidestIsChosen)
{
    const auto names = utf8::supportedKernels();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "portable");
    EXPECT_EQ(std::string_view(utf8::activeKernel().name), names.front());
#if GMPI_UTF8_X86
    // Every x86-64 processor has SSE2; a 32-bit build runs it where the processor says so.
    EXPECT_EQ(std::find(names.begin(), names.end(), "sse2") != names.end(),
              GMPI_UTF8_X86_64 || utf8::processorHas(utf8::instructionSetsOf("sse2")));
#endif
#if GMPI_UTF8_NEON
    // Every 64-bit ARM processor has NEON, and it is the widest kernel there.
    EXPECT_EQ(names.front(), "neon");
#endif
}

// The kernels this build carries but this processor cannot run are named, so
// a run shows which kernels its conversion tests did not reach.
TEST(Utf8KernelChoice, EverySupportedKernelIsBuiltAndTheSkippedOnesAreNamed)
{
    const auto built = utf8::builtKernels();
    const auto supported = utf8::supportedKernels();
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.back(), "portable");
    for (std::string_view name : supported)
        EXPECT_NE(std::find(built.begin(), built.end(), name), built.end()) << name;
    for (std::string_view name : built)
        if (std::find(supported.begin(), supported.end(), name) == supported.end())
        {
            std::cout << "[ SKIPPED  ] the " << name << " kernel: this processor lacks its instruction sets\n";
            EXPECT_FALSE(utf8::forceKernel(name)) << name;
        }
}

TEST(Utf8KernelChoice, ForcingAKernelAndReturningToTheChoice)
{
    const std::string_view widest = utf8::activeKernel().name;
    for (std::string_view name : utf8::supportedKernels())
    {
        ASSERT_TRUE(utf8::forceKernel(name));
        EXPECT_EQ(std::string_view(utf8::activeKernel().name), name);
        EXPECT_EQ(gmpi_sdk::utf8ToWide("a\xC3\xA9\xE2\x82\xAC"), u"a\u00E9\u20AC") << name;
    }
    // Unknown or (elsewhere) unsupported names change nothing.
    EXPECT_FALSE(utf8::forceKernel("no such kernel"));
    EXPECT_EQ(std::string_view(utf8::activeKernel().name), utf8::supportedKernels().back());
    ASSERT_TRUE(utf8::forceKernel({}));
    EXPECT_EQ(std::string_view(utf8::activeKernel().name), widest);
}

#if GMPI_UTF8_X86 && (defined(__GNUC__) || defined(__clang__))
// The processor check reads CPUID and the system's saved registers itself (the
// compilers' own check cannot ask for every set, lzcnt among them); for each
// set the compiler can ask about, both agree.
TEST(Utf8KernelChoice, TheProcessorCheckAgreesWithTheCompilersWhereItCanAsk)
{
    __builtin_cpu_init();
    const struct
    {
        const char* name;
        bool compilerSays;
    } cases[] = {
        {"sse2", __builtin_cpu_supports("sse2") != 0},
        {"popcnt", __builtin_cpu_supports("popcnt") != 0},
        {"bmi", __builtin_cpu_supports("bmi") != 0},
        {"bmi2", __builtin_cpu_supports("bmi2") != 0},
        {"avx2", __builtin_cpu_supports("avx2") != 0},
        {"avx512f", __builtin_cpu_supports("avx512f") != 0},
        {"avx512bw", __builtin_cpu_supports("avx512bw") != 0},
        {"avx512vl", __builtin_cpu_supports("avx512vl") != 0},
        {"avx512vbmi", __builtin_cpu_supports("avx512vbmi") != 0},
        {"avx512vbmi2", __builtin_cpu_supports("avx512vbmi2") != 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8::processorHas(utf8::instructionSetsOf(c.name)), c.compilerSays) << c.name;
    EXPECT_TRUE(utf8::processorHas(0)) << "the baseline is always there";
}
#endif
