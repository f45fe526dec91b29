#include "Utf8Conversion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

// SSE2 is part of every x86-64 processor (and of 32-bit x86 builds that ask
// for it), so it needs no run-time check. Everything else uses the portable
// eight-bytes-at-a-time path below.
#if !defined(GMPI_UTF8_PORTABLE_ONLY) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define GMPI_UTF8_SSE2 1
#include <emmintrin.h>
#endif

// Long ASCII runs also have a 32-bytes-at-a-time path for processors with
// AVX2, chosen at run time. Compilers that take GNU attributes compile it for
// that instruction set alone; MSVC compiles AVX2 intrinsics as they are.
#if GMPI_UTF8_SSE2 && (defined(__x86_64__) || defined(_M_X64))
#define GMPI_UTF8_AVX2 1
#include <immintrin.h>
#if defined(__GNUC__) || defined(__clang__)
#define GMPI_UTF8_TARGET_AVX2 __attribute__((target("avx2")))
#else
#include <intrin.h>
#define GMPI_UTF8_TARGET_AVX2
#endif
#endif

namespace gmpi_sdk
{
namespace
{
using Byte = unsigned char;

[[noreturn]] void badConversion()
{
    throw std::range_error("bad conversion");
}

bool isContinuation(Byte byte)
{
    return (byte & 0xC0) == 0x80;
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// ---------------------------------------------------------------------------
// ASCII runs. Text is mostly ASCII in most files, and ASCII is where a
// converter can move many bytes per step: these helpers handle the run of
// ASCII at the start of the input and answer its length. They may write a few
// positions past the run (never past the room the callers guarantee: one unit
// per input byte, three bytes per input unit); the caller overwrites those.
// ---------------------------------------------------------------------------

#if GMPI_UTF8_SSE2
inline __m128i load16(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

inline void store16(void* at, __m128i value)
{
    _mm_storeu_si128(static_cast<__m128i*>(at), value);
}
#endif

// The leading ASCII bytes of [in, stop) as units in out.
inline size_t widenAsciiRun(const Byte* const in, const Byte* const stop, char16_t* const out)
{
    const Byte* p = in;
#if GMPI_UTF8_SSE2
    const __m128i zero = _mm_setzero_si128();
    while (stop - p >= 32)
    {
        const __m128i a = load16(p);
        const __m128i b = load16(p + 16);
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            break;
        char16_t* w = out + (p - in);
        store16(w, _mm_unpacklo_epi8(a, zero));
        store16(w + 8, _mm_unpackhi_epi8(a, zero));
        store16(w + 16, _mm_unpacklo_epi8(b, zero));
        store16(w + 24, _mm_unpackhi_epi8(b, zero));
        p += 32;
    }
    while (stop - p >= 16)
    {
        const __m128i a = load16(p);
        char16_t* w = out + (p - in);
        store16(w, _mm_unpacklo_epi8(a, zero));
        store16(w + 8, _mm_unpackhi_epi8(a, zero));
        const int nonAscii = _mm_movemask_epi8(a);
        if (nonAscii != 0)
            return static_cast<size_t>(p - in) + static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(nonAscii)));
        p += 16;
    }
#else
    while (stop - p >= 8)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0x8080808080808080u) != 0)
            break;
        char16_t* w = out + (p - in);
        for (int i = 0; i < 8; ++i)
            w[i] = p[i];
        p += 8;
    }
#endif
    while (p < stop && *p < 0x80)
    {
        out[p - in] = *p;
        ++p;
    }
    return static_cast<size_t>(p - in);
}

// The leading units below 0x80 of [in, stop) as bytes in out.
inline size_t narrowAsciiRun(const char16_t* const in, const char16_t* const stop, Byte* const out)
{
    const char16_t* p = in;
#if GMPI_UTF8_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i aboveAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (stop - p >= 16)
    {
        const __m128i a = load16(p);
        const __m128i b = load16(p + 8);
        // Saturating pack: exact for every unit below 0x80.
        store16(out + (p - in), _mm_packus_epi16(a, b));
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), aboveAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF)
        {
            // Two mask bits per unit: the first clear pair is the first unit
            // at or above 0x80.
            const unsigned asciiA = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, aboveAscii), zero)));
            const unsigned asciiB = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, aboveAscii), zero)));
            const unsigned notAscii = ~(asciiA | (asciiB << 16));
            return static_cast<size_t>(p - in) + static_cast<unsigned>(std::countr_zero(notAscii)) / 2;
        }
        p += 16;
    }
#else
    while (stop - p >= 4)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0xFF80FF80FF80FF80u) != 0)
            break;
        Byte* w = out + (p - in);
        for (int i = 0; i < 4; ++i)
            w[i] = static_cast<Byte>(p[i]);
        p += 4;
    }
#endif
    while (p < stop && *p < 0x80)
    {
        out[p - in] = static_cast<Byte>(*p);
        ++p;
    }
    return static_cast<size_t>(p - in);
}

#if GMPI_UTF8_AVX2
bool processorHasAvx2()
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7)
        return false;
    __cpuid(info, 1);
    const bool osSavesAvx = (info[2] & (1 << 27)) != 0 && (info[2] & (1 << 28)) != 0;
    if (!osSavesAvx || (_xgetbv(0) & 6) != 6)
        return false;
    __cpuidex(info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
#endif
}

// Set while the library loads; until then (false) the SSE2 paths serve.
const bool hasAvx2 = processorHasAvx2();

GMPI_UTF8_TARGET_AVX2 size_t widenAsciiRunAvx2(const Byte* const in, const Byte* const stop, char16_t* const out)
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

GMPI_UTF8_TARGET_AVX2 size_t narrowAsciiRunAvx2(const char16_t* const in, const char16_t* const stop, Byte* const out)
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
#endif

// The longest ASCII runs go to the widest path the processor has.
inline size_t widenLongAsciiRun(const Byte* in, const Byte* stop, char16_t* out)
{
#if GMPI_UTF8_AVX2
    if (hasAvx2)
        return widenAsciiRunAvx2(in, stop, out);
#endif
    return widenAsciiRun(in, stop, out);
}

inline size_t narrowLongAsciiRun(const char16_t* in, const char16_t* stop, Byte* out)
{
#if GMPI_UTF8_AVX2
    if (hasAvx2)
        return narrowAsciiRunAvx2(in, stop, out);
#endif
    return narrowAsciiRun(in, stop, out);
}

// ---------------------------------------------------------------------------
// Multi-byte sequences, one at a time, for as long as they follow each other
// (CJK text is mostly such runs; Latin text has them one by one between ASCII
// runs). Every check of the strict rules is made here.
// ---------------------------------------------------------------------------

// One multi-byte sequence (its lead is at least 0x80) as one unit or a
// surrogate pair; answers where the next sequence starts.
inline const Byte* decodeSequence(const Byte* in, const Byte* const stop, char16_t*& w)
{
    const unsigned lead = in[0];
    const ptrdiff_t left = stop - in;
    if (lead < 0xE0)
    {
        // 0x80..0xBF continue a sequence and cannot start one; 0xC0 and
        // 0xC1 could only start overlong forms of ASCII.
        if (lead < 0xC2 || left < 2 || !isContinuation(in[1]))
            badConversion();
        *w++ = static_cast<char16_t>(((lead & 0x1Fu) << 6) | (in[1] & 0x3Fu));
        return in + 2;
    }
    if (lead < 0xF0)
    {
        if (left < 3 || !isContinuation(in[1]) || !isContinuation(in[2]))
            badConversion();
        const unsigned value = ((lead & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu);
        if (value < 0x800)
            badConversion(); // overlong; surrogate values are accepted
        *w++ = static_cast<char16_t>(value);
        return in + 3;
    }
    // 0xF5..0xF7 always encode values above 0x10FFFF; 0xF8..0xFF lead nothing.
    if (lead > 0xF4 || left < 4 || !isContinuation(in[1]) || !isContinuation(in[2]) || !isContinuation(in[3]))
        badConversion();
    const uint32_t value = ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
    if (value < 0x10000 || value > 0x10FFFF)
        badConversion();
    const uint32_t offset = value - 0x10000;
    w[0] = static_cast<char16_t>(0xD800 + (offset >> 10));
    w[1] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    w += 2;
    return in + 4;
}

// One unit of at least 0x80 (or a surrogate pair) as bytes; answers the next unit.
inline const char16_t* encodeUnit(const char16_t* p, const char16_t* const stop, Byte*& w)
{
    const unsigned u = *p;
    if (u < 0x800)
    {
        w[0] = static_cast<Byte>(0xC0 | (u >> 6));
        w[1] = static_cast<Byte>(0x80 | (u & 0x3F));
        w += 2;
        return p + 1;
    }
    if (isHighSurrogate(static_cast<char16_t>(u)) && stop - p > 1 && isLowSurrogate(p[1]))
    {
        const uint32_t value = 0x10000 + ((u - 0xD800u) << 10) + (uint32_t(p[1]) - 0xDC00u);
        w[0] = static_cast<Byte>(0xF0 | (value >> 18));
        w[1] = static_cast<Byte>(0x80 | ((value >> 12) & 0x3F));
        w[2] = static_cast<Byte>(0x80 | ((value >> 6) & 0x3F));
        w[3] = static_cast<Byte>(0x80 | (value & 0x3F));
        w += 4;
        return p + 2;
    }
    // Every other unit, a lone surrogate included, on its own.
    w[0] = static_cast<Byte>(0xE0 | (u >> 12));
    w[1] = static_cast<Byte>(0x80 | ((u >> 6) & 0x3F));
    w[2] = static_cast<Byte>(0x80 | (u & 0x3F));
    w += 3;
    return p + 1;
}

#if GMPI_UTF8_SSE2
// ---------------------------------------------------------------------------
// Blocks of mixed text. A block of 16 bytes (or 8 units) that holds no
// four-byte sequence (no surrogate) is converted without a branch that
// depends on the text: every position is decoded as if a sequence started
// there, all checks are made on bit masks at once, and the units (bytes) are
// then written one after the other, each position advancing the output only
// when it starts a sequence (by the length of its bytes). Anything the
// masks do not accept goes to the one-at-a-time path, which applies the
// same rules and reports the fault.
// ---------------------------------------------------------------------------

template <int Lane>
inline void putUnit(__m128i units, char16_t* out, size_t& at, unsigned keep)
{
    out[at] = static_cast<char16_t>(_mm_extract_epi16(units, Lane));
    at += (keep >> Lane) & 1u;
}

// Decodes the 16 bytes at in, and the end of a sequence that starts among
// them, when they hold only one- to three-byte sequences; answers the bytes
// consumed (16 to 18), or 0 to leave the block to the one-at-a-time path.
// Needs 18 readable bytes at in; writes at most 16 units.
inline size_t decodeMixedBlock(const Byte* in, __m128i bytes, char16_t*& w)
{
    const __m128i next1 = load16(in + 1);
    const __m128i next2 = load16(in + 2);

    // Classes of the bytes, as signed numbers.
    const __m128i isAscii = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1));
    const __m128i isContinuationByte = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));                   // 80..BF
    const __m128i isLead2 = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),              // C2..DF
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
    const __m128i isLead3 = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-33)),              // E0..EF
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(-16)));
    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(isAscii));
    const unsigned continuation = static_cast<unsigned>(_mm_movemask_epi8(isContinuationByte));
    const unsigned lead2 = static_cast<unsigned>(_mm_movemask_epi8(isLead2));
    const unsigned lead3 = static_cast<unsigned>(_mm_movemask_epi8(isLead3));
    if ((ascii | continuation | lead2 | lead3) != 0xFFFF)
        return 0; // C0, C1 or F0..FF: four bytes, or a fault

    // The continuation bytes the leads claim must be exactly the continuation
    // bytes there are: none missing, none stray, none claimed twice. The two
    // bytes after the block count where a sequence reaches into them.
    const unsigned claimed = (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
    const unsigned after = (isContinuation(in[16]) ? 1u << 16 : 0u) | (isContinuation(in[17]) ? 1u << 17 : 0u);
    if ((claimed & 0xFFFF) != continuation || (claimed & ~after & 0x30000u) != 0)
        return 0;

    const __m128i zero = _mm_setzero_si128();
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const auto unitsOf = [&](__m128i b0, __m128i b1, __m128i b2, __m128i asciiMask, __m128i lead2Mask,
                             __m128i lead3Mask, __m128i& overlong) {
        const __m128i tail1 = _mm_and_si128(b1, low6);
        const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), tail1);
        const __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(tail1, 6)),
                                           _mm_and_si128(b2, low6));
        // A three-byte value below 0x800 is overlong.
        overlong = _mm_or_si128(overlong, _mm_and_si128(lead3Mask, _mm_cmpeq_epi16(_mm_and_si128(three, _mm_set1_epi16(static_cast<short>(0xF800))), zero)));
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(b0, asciiMask), _mm_and_si128(two, lead2Mask)),
                            _mm_and_si128(three, lead3Mask));
    };
    __m128i overlong = zero;
    const __m128i low = unitsOf(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next1, zero),
                                _mm_unpacklo_epi8(next2, zero), _mm_unpacklo_epi8(isAscii, isAscii),
                                _mm_unpacklo_epi8(isLead2, isLead2), _mm_unpacklo_epi8(isLead3, isLead3), overlong);
    const __m128i high = unitsOf(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next1, zero),
                                 _mm_unpackhi_epi8(next2, zero), _mm_unpackhi_epi8(isAscii, isAscii),
                                 _mm_unpackhi_epi8(isLead2, isLead2), _mm_unpackhi_epi8(isLead3, isLead3), overlong);
    if (_mm_movemask_epi8(overlong) != 0)
        return 0;

    const unsigned keep = ~continuation & 0xFFFF;
    const unsigned highKeep = keep >> 8;
    size_t at = 0;
    putUnit<0>(low, w, at, keep);
    putUnit<1>(low, w, at, keep);
    putUnit<2>(low, w, at, keep);
    putUnit<3>(low, w, at, keep);
    putUnit<4>(low, w, at, keep);
    putUnit<5>(low, w, at, keep);
    putUnit<6>(low, w, at, keep);
    putUnit<7>(low, w, at, keep);
    putUnit<0>(high, w, at, highKeep);
    putUnit<1>(high, w, at, highKeep);
    putUnit<2>(high, w, at, highKeep);
    putUnit<3>(high, w, at, highKeep);
    putUnit<4>(high, w, at, highKeep);
    putUnit<5>(high, w, at, highKeep);
    putUnit<6>(high, w, at, highKeep);
    putUnit<7>(high, w, at, highKeep);
    w += at;
    return 16 + ((claimed >> 16) & 1u) + ((claimed >> 17) & 1u);
}

// Decodes the 16 bytes at in, and the end of a two-byte sequence that starts
// at the last of them, when they hold only ASCII and two-byte sequences (Latin
// text): the same work as decodeMixedBlock with less to check. Answers the
// bytes consumed (16 or 17), or 0 to leave the block to the other paths.
// Needs 17 readable bytes at in; writes at most 16 units.
inline size_t decodeLatinBlock(const Byte* in, __m128i bytes, char16_t*& w)
{
    const __m128i isContinuationByte = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));                   // 80..BF
    const __m128i isLead2 = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),              // C2..DF
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
    const unsigned nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    const unsigned continuation = static_cast<unsigned>(_mm_movemask_epi8(isContinuationByte));
    const unsigned lead2 = static_cast<unsigned>(_mm_movemask_epi8(isLead2));
    // Every byte at or above 0x80 is a lead or a continuation byte, and each
    // lead's continuation byte is there (the one after the block included).
    const unsigned claimed = lead2 << 1;
    const unsigned after = isContinuation(in[16]) ? 1u << 16 : 0u;
    if ((continuation | lead2) != nonAscii || (claimed & 0xFFFF) != continuation || (claimed & ~after & 0x10000u) != 0)
        return 0;

    const __m128i zero = _mm_setzero_si128();
    const __m128i next1 = load16(in + 1);
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i low5 = _mm_set1_epi16(0x1F);
    const auto unitsOf = [&](__m128i b0, __m128i b1, __m128i lead2Mask) {
        const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, low5), 6), _mm_and_si128(b1, low6));
        return _mm_or_si128(_mm_andnot_si128(lead2Mask, b0), _mm_and_si128(lead2Mask, two));
    };
    const __m128i low = unitsOf(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next1, zero),
                                _mm_unpacklo_epi8(isLead2, isLead2));
    const __m128i high = unitsOf(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next1, zero),
                                 _mm_unpackhi_epi8(isLead2, isLead2));

    alignas(16) char16_t units[16];
    store16(units, low);
    store16(units + 8, high);
    const unsigned keep = ~continuation & 0xFFFF;
    char16_t* out = w;
    for (int i = 0; i < 16; ++i)
    {
        *out = units[i];
        out += (keep >> i) & 1u;
    }
    w = out;
    return 16 + ((claimed >> 16) & 1u);
}

// Encodes 8 units when none is a surrogate; answers false to leave
// them to the one-at-a-time path. Needs 9 units at p (each unit's bytes are
// written as four, so the last may reach one byte past its own).
inline bool encodeMixedBlock(__m128i units, Byte*& w)
{
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))),
                                          _mm_set1_epi16(static_cast<short>(0xD800)))) != 0)
        return false;

    alignas(16) uint32_t words[8];
    alignas(16) uint32_t lengths[8];
    const __m128i low6 = _mm_set1_epi32(0x3F);
    const __m128i mark = _mm_set1_epi32(0x80);
    const auto encode = [&](__m128i x, int at) {
        const __m128i last = _mm_slli_epi32(_mm_or_si128(_mm_and_si128(x, low6), mark), 8);
        const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 6), _mm_set1_epi32(0xC0)), last);
        const __m128i middle = _mm_slli_epi32(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 6), low6), mark), 8);
        const __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 12), _mm_set1_epi32(0xE0)),
                                           _mm_or_si128(middle, _mm_slli_epi32(last, 8)));
        const __m128i twoOrMore = _mm_cmpgt_epi32(x, _mm_set1_epi32(0x7F));
        const __m128i three2 = _mm_cmpgt_epi32(x, _mm_set1_epi32(0x7FF));
        const __m128i word = _mm_or_si128(
            _mm_andnot_si128(twoOrMore, x),
            _mm_or_si128(_mm_and_si128(_mm_andnot_si128(three2, twoOrMore), two), _mm_and_si128(three2, three)));
        _mm_store_si128(reinterpret_cast<__m128i*>(words + at), word);
        _mm_store_si128(reinterpret_cast<__m128i*>(lengths + at),
                        _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(1), twoOrMore), three2));
    };
    encode(_mm_unpacklo_epi16(units, zero), 0);
    encode(_mm_unpackhi_epi16(units, zero), 4);
    Byte* out = w;
    for (int i = 0; i < 8; ++i)
    {
        std::memcpy(out, &words[i], 4);
        out += lengths[i];
    }
    w = out;
    return true;
}

// Encodes 8 units when all are below 0x800 (ASCII and two-byte letters);
// answers false to leave them to the other paths. Needs 9 units at p (each
// unit's bytes are written as two, so the last may reach one byte past its own).
inline bool encodeLatinBlock(__m128i units, Byte*& w)
{
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))), zero)) != 0xFFFF)
        return false;
    const __m128i isAscii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    // Lead byte in the low half, continuation byte in the high half.
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0)),
                                     _mm_slli_epi16(_mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)),
                                                                 _mm_set1_epi16(0x80)), 8));
    const __m128i words = _mm_or_si128(_mm_and_si128(isAscii, units), _mm_andnot_si128(isAscii, two));
    // One bit per unit (the even bits of the byte mask): set where it takes two bytes.
    const unsigned wide = ~static_cast<unsigned>(_mm_movemask_epi8(isAscii)) & 0xFFFF;
    Byte* out = w;
    const auto put = [&](int lane, unsigned value) {
        const auto pair = static_cast<uint16_t>(value);
        std::memcpy(out, &pair, 2);
        out += 1 + ((wide >> (2 * lane)) & 1u);
    };
    put(0, static_cast<unsigned>(_mm_extract_epi16(words, 0)));
    put(1, static_cast<unsigned>(_mm_extract_epi16(words, 1)));
    put(2, static_cast<unsigned>(_mm_extract_epi16(words, 2)));
    put(3, static_cast<unsigned>(_mm_extract_epi16(words, 3)));
    put(4, static_cast<unsigned>(_mm_extract_epi16(words, 4)));
    put(5, static_cast<unsigned>(_mm_extract_epi16(words, 5)));
    put(6, static_cast<unsigned>(_mm_extract_epi16(words, 6)));
    put(7, static_cast<unsigned>(_mm_extract_epi16(words, 7)));
    w = out;
    return true;
}
#endif

// ---------------------------------------------------------------------------
// Exact result lengths, so a result is allocated once and never filled
// before it is written.
// ---------------------------------------------------------------------------

// The units that valid UTF-8 in [in, stop) decodes to: one per byte that is
// not a continuation byte, plus one more per four-byte lead. For bad input
// only an estimate; the conversion itself finds the fault.
size_t unitCountOf(const Byte* p, const Byte* const stop)
{
    size_t units = static_cast<size_t>(stop - p);
#if GMPI_UTF8_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i continuationBelow = _mm_set1_epi8(-64);  // 0x80..0xBF are -128..-65
    const __m128i fourByteAbove = _mm_set1_epi8(-17);      // 0xF0..0xFF are -16..-1
    while (stop - p >= 16)
    {
        // Byte counters hold at most 255 each: add them up every 255 blocks.
        __m128i continuations = zero;
        __m128i fourByteLeads = zero;
        const ptrdiff_t blocks = std::min<ptrdiff_t>((stop - p) / 16, 255);
        for (ptrdiff_t i = 0; i < blocks; ++i, p += 16)
        {
            const __m128i v = load16(p);
            continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(v, continuationBelow));
            fourByteLeads = _mm_sub_epi8(fourByteLeads,
                                         _mm_and_si128(_mm_cmpgt_epi8(v, fourByteAbove), _mm_cmplt_epi8(v, zero)));
        }
        const __m128i sumC = _mm_sad_epu8(continuations, zero);
        const __m128i sumF = _mm_sad_epu8(fourByteLeads, zero);
        units -= static_cast<size_t>(_mm_cvtsi128_si32(sumC)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sumC, 8)));
        units += static_cast<size_t>(_mm_cvtsi128_si32(sumF)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sumF, 8)));
    }
#endif
    for (; p < stop; ++p)
    {
        if (isContinuation(*p))
            --units;
        else if (*p >= 0xF0)
            ++units;
    }
    return units;
}

size_t byteCountOf(const char16_t* p, const char16_t* const stop)
{
    size_t bytes = static_cast<size_t>(stop - p);
#if GMPI_UTF8_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000)); // unsigned order via signed compares
    const __m128i above7F = _mm_set1_epi16(static_cast<short>(0x007F ^ 0x8000));
    const __m128i above7FF = _mm_set1_epi16(static_cast<short>(0x07FF ^ 0x8000));
    const __m128i surrogateMask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xD800));
    while (stop - p >= 8)
    {
        // 16-bit counters grow by at most 2 a block: add them up every 8192.
        __m128i extra = zero;
        const ptrdiff_t blocks = std::min<ptrdiff_t>((stop - p) / 8, 8192);
        for (ptrdiff_t i = 0; i < blocks; ++i, p += 8)
        {
            const __m128i v = load16(p);
            const __m128i x = _mm_xor_si128(v, flip);
            extra = _mm_sub_epi16(extra, _mm_cmpgt_epi16(x, above7F));
            extra = _mm_sub_epi16(extra, _mm_cmpgt_epi16(x, above7FF));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, surrogateMask), surrogateBits)) != 0)
            {
                // A high surrogate followed by a low one makes four bytes, not
                // six. A pair always forms where a high unit meets a low one,
                // also across the end of the block.
                for (int k = 0; k < 8; ++k)
                    if (isHighSurrogate(p[k]) && p + k + 1 < stop && isLowSurrogate(p[k + 1]))
                        bytes -= 2;
            }
        }
        const __m128i sums = _mm_madd_epi16(extra, _mm_set1_epi16(1));
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
        bytes += size_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; p < stop; ++p)
    {
        const char16_t u = *p;
        if (u >= 0x800)
        {
            bytes += 2;
            if (isHighSurrogate(u) && p + 1 < stop && isLowSurrogate(p[1]))
                bytes -= 2;
        }
        else if (u >= 0x80)
            bytes += 1;
    }
    return bytes;
}

// Results are built through a small buffer on the stack: each piece is
// converted there and appended to a string reserved at its exact length, so
// the string's memory is written once and never filled with zeros first.
constexpr size_t pieceUnits = 4096;

// Where a piece of UTF-8 that starts at p and holds at most `most` bytes
// ends: never inside a sequence, so each piece decodes as the whole would.
// A cut that cannot be moved to a sequence start (four continuation bytes in
// a row) stays where it is; the text is not UTF-8, and the next piece fails.
const Byte* utf8PieceEnd(const Byte* p, const Byte* stop, size_t most)
{
    if (static_cast<size_t>(stop - p) <= most)
        return stop;
    const Byte* cut = p + most;
    for (int back = 0; back < 3 && isContinuation(*cut); ++back)
        --cut;
    return isContinuation(*cut) ? p + most : cut;
}
} // namespace

size_t utf8ToWideInto(const char* begin, const char* end, char16_t* out)
{
    const auto* in = reinterpret_cast<const Byte*>(begin);
    const auto* const stop = reinterpret_cast<const Byte*>(end);
    char16_t* w = out;
#if GMPI_UTF8_SSE2
    // ASCII runs go many bytes at a time; ASCII mixed with two-byte letters
    // (Latin text) and runs of three-byte sequences (CJK text) go in blocks;
    // other sequences (four-byte emoji) one at a time, where they are few.
    //
    // Set while the text looks Latin: then every block starts with a look at
    // the next 32 bytes. Elsewhere only a two-byte lead starts that look, so
    // ASCII between emoji or CJK text goes straight to the ASCII path.
    bool latin = false;
    while (stop - in >= 18)
    {
        if (stop - in >= 32 && *in < 0xE0 && (latin || *in >= 0x80))
        {
            const __m128i first = load16(in);
            const __m128i second = load16(in + 16);
            if (_mm_movemask_epi8(_mm_or_si128(first, second)) == 0)
            {
                const size_t run = widenLongAsciiRun(in, stop, w);
                in += run;
                w += run;
                continue;
            }
            // No byte from 0xE0 up in the next 32 (Latin text): two blocks
            // branch-free, however the ASCII and the letters mix.
            const __m128i most = _mm_max_epu8(first, second);
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(most, _mm_set1_epi8(static_cast<char>(0xDF))), _mm_setzero_si128())) == 0xFFFF)
            {
                const size_t consumed = decodeLatinBlock(in, first, w);
                if (consumed != 0)
                {
                    latin = true;
                    in += consumed;
                    if (stop - in >= 18)
                        in += decodeLatinBlock(in, load16(in), w);
                    continue;
                }
            }
            latin = false;
        }
        const Byte lead = *in;
        if (lead < 0x80)
        {
            const size_t run = widenLongAsciiRun(in, stop, w);
            in += run;
            w += run;
            continue;
        }
        if (lead >= 0xE0 && lead < 0xF0)
        {
            const size_t consumed = decodeMixedBlock(in, load16(in), w);
            if (consumed != 0)
            {
                in += consumed;
                continue;
            }
        }
        do
            in = decodeSequence(in, stop, w);
        while (in < stop && *in >= 0x80);
    }
#endif
    while (in < stop)
    {
        if (*in < 0x80)
        {
            const size_t run = widenAsciiRun(in, stop, w);
            in += run;
            w += run;
            if (in == stop)
                break;
        }
        do
            in = decodeSequence(in, stop, w);
        while (in < stop && *in >= 0x80);
    }
    return static_cast<size_t>(w - out);
}

size_t wideToUtf8Into(const char16_t* begin, const char16_t* end, char* out)
{
    const char16_t* p = begin;
    Byte* const start = reinterpret_cast<Byte*>(out);
    Byte* w = start;
#if GMPI_UTF8_SSE2
    // As above: ASCII runs many units at a time, ASCII mixed with units below
    // 0x800 (Latin text) and runs of units from 0x800 up (CJK text) in
    // blocks, the rest one at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i aboveAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i aboveTwoBytes = _mm_set1_epi16(static_cast<short>(0xF800));
    bool latin = false; // as in utf8ToWideInto
    while (end - p >= 9)
    {
        if (end - p >= 32 && *p < 0x800 && (latin || *p >= 0x80))
        {
            const __m128i all = _mm_or_si128(_mm_or_si128(load16(p), load16(p + 8)),
                                             _mm_or_si128(load16(p + 16), load16(p + 24)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(all, aboveAscii), zero)) == 0xFFFF)
            {
                const size_t run = narrowLongAsciiRun(p, end, w);
                p += run;
                w += run;
                continue;
            }
            // All of the next 32 units below 0x800 (Latin text): four blocks
            // branch-free, however the ASCII and the letters mix.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(all, aboveTwoBytes), zero)) == 0xFFFF)
            {
                encodeLatinBlock(load16(p), w);
                encodeLatinBlock(load16(p + 8), w);
                encodeLatinBlock(load16(p + 16), w);
                encodeLatinBlock(load16(p + 24), w);
                p += 32;
                latin = true;
                continue;
            }
            latin = false;
        }
        const char16_t unit = *p;
        if (unit < 0x80)
        {
            const size_t run = narrowLongAsciiRun(p, end, w);
            p += run;
            w += run;
            continue;
        }
        if (unit >= 0x800 && encodeMixedBlock(load16(p), w))
        {
            p += 8;
            continue;
        }
        do
            p = encodeUnit(p, end, w);
        while (p < end && *p >= 0x80);
    }
#endif
    while (p < end)
    {
        if (*p < 0x80)
        {
            const size_t run = narrowAsciiRun(p, end, w);
            p += run;
            w += run;
            if (p == end)
                break;
        }
        do
            p = encodeUnit(p, end, w);
        while (p < end && *p >= 0x80);
    }
    return static_cast<size_t>(w - start);
}

size_t utf8LengthOf(const char16_t* begin, const char16_t* end)
{
    return byteCountOf(begin, end);
}

std::u16string utf8ToWide(const char* begin, const char* end)
{
    char16_t piece[pieceUnits];
    const auto* p = reinterpret_cast<const Byte*>(begin);
    const auto* const stop = reinterpret_cast<const Byte*>(end);
    if (static_cast<size_t>(stop - p) <= pieceUnits)
        return std::u16string(piece, utf8ToWideInto(begin, end, piece));

    std::u16string out;
    out.reserve(unitCountOf(p, stop));
    while (p < stop)
    {
        const Byte* cut = utf8PieceEnd(p, stop, pieceUnits);
        out.append(piece, utf8ToWideInto(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(cut), piece));
        p = cut;
    }
    return out;
}

std::string wideToUtf8(const char16_t* begin, const char16_t* end)
{
    char piece[3 * pieceUnits];
    if (static_cast<size_t>(end - begin) <= pieceUnits)
        return std::string(piece, wideToUtf8Into(begin, end, piece));

    std::string out;
    out.reserve(byteCountOf(begin, end));
    for (const char16_t* p = begin; p < end;)
    {
        const char16_t* cut = p + std::min<size_t>(pieceUnits, static_cast<size_t>(end - p));
        // A surrogate pair stays in one piece.
        if (cut < end && isHighSurrogate(cut[-1]) && isLowSurrogate(*cut))
            --cut;
        out.append(piece, wideToUtf8Into(p, cut, piece));
        p = cut;
    }
    return out;
}
} // namespace gmpi_sdk
