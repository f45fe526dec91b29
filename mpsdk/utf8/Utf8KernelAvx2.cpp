// The AVX2 kernel: the blocks of Utf8Sse2Blocks.h, with the long ASCII runs
// 32 bytes at a time. Only the functions marked GMPI_AVX2 use AVX2, and they
// run only where the processor has every set of GMPI_UTF8_AVX2_SETS.

#include <mpsdk/utf8/Utf8Sse2Blocks.h>

#if GMPI_UTF8_X86
// This kernel's instruction sets: its functions' target and its processor check.
#define GMPI_UTF8_AVX2_SETS "avx2,bmi,bmi2,popcnt,lzcnt"
#define GMPI_AVX2 GMPI_UTF8_TARGET(GMPI_UTF8_AVX2_SETS)

namespace gmpi_sdk::utf8_detail
{
namespace
{
// A set the processor check does not know stops the build here.
constexpr InstructionSets avx2Sets = instructionSetsOf(GMPI_UTF8_AVX2_SETS);

GMPI_AVX2 std::size_t widenAsciiRunAvx2(const Byte* const in, const Byte* const stop, char16_t* const out)
{
    const Byte* p = in;
    while (stop - p >= 64)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0)
            break;
        auto* w = reinterpret_cast<__m256i*>(out + (p - in));
        _mm256_storeu_si256(w, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)));
        _mm256_storeu_si256(w + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)));
        _mm256_storeu_si256(w + 2, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
        _mm256_storeu_si256(w + 3, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
        p += 64;
    }
    return static_cast<size_t>(p - in) + widenAsciiRun(p, stop, out + (p - in));
}

GMPI_AVX2 std::size_t narrowAsciiRunAvx2(const char16_t* const in, const char16_t* const stop, Byte* const out)
{
    const char16_t* p = in;
    const __m256i aboveAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    while (stop - p >= 32)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), aboveAscii))
            break;
        // The pack works within 128-bit halves; the permute puts them in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (p - in)), packed);
        p += 32;
    }
    return static_cast<size_t>(p - in) + narrowAsciiRun(p, stop, out + (p - in));
}

GMPI_AVX2 std::size_t decode(const Byte* in, const Byte* stop, char16_t* out)
{
    return decodeWithSse2Blocks<widenAsciiRunAvx2>(in, stop, out);
}

GMPI_AVX2 std::size_t encode(const char16_t* in, const char16_t* stop, Byte* out)
{
    return encodeWithSse2Blocks<narrowAsciiRunAvx2>(in, stop, out);
}
} // namespace

const Utf8Kernel avx2Kernel = {"avx2", avx2Sets, decode, encode, sse2UnitCount, sse2ByteCount};
} // namespace gmpi_sdk::utf8_detail
#endif
