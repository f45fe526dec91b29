#include "Utf8Conversion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

// SSE2 is part of every x86-64 processor (and of 32-bit x86 builds that ask
// for it), so it needs no run-time check. Everything else uses the portable
// eight-bytes-at-a-time path below.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define GMPI_UTF8_SSE2 1
#include <emmintrin.h>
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

// ---------------------------------------------------------------------------
// Multi-byte sequences, one at a time, for as long as they follow each other
// (CJK text is mostly such runs; Latin text has them one by one between ASCII
// runs). Every check of the strict rules is made here.
// ---------------------------------------------------------------------------

inline const Byte* decodeMultiByteRun(const Byte* in, const Byte* const stop, char16_t*& out)
{
    char16_t* w = out;
    do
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
            in += 2;
        }
        else if (lead < 0xF0)
        {
            if (left < 3 || !isContinuation(in[1]) || !isContinuation(in[2]))
                badConversion();
            const unsigned value = ((lead & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu);
            if (value < 0x800)
                badConversion(); // overlong; surrogate values are accepted
            *w++ = static_cast<char16_t>(value);
            in += 3;
        }
        else
        {
            // 0xF5..0xF7 always encode values above 0x10FFFF; 0xF8..0xFF lead nothing.
            if (lead > 0xF4 || left < 4 || !isContinuation(in[1]) || !isContinuation(in[2]) ||
                !isContinuation(in[3]))
                badConversion();
            const uint32_t value =
                ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
            if (value < 0x10000 || value > 0x10FFFF)
                badConversion();
            const uint32_t offset = value - 0x10000;
            w[0] = static_cast<char16_t>(0xD800 + (offset >> 10));
            w[1] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
            w += 2;
            in += 4;
        }
    } while (in < stop && *in >= 0x80);
    out = w;
    return in;
}

inline const char16_t* encodeMultiByteRun(const char16_t* p, const char16_t* const stop, Byte*& out)
{
    Byte* w = out;
    do
    {
        const unsigned u = *p;
        if (u < 0x800)
        {
            w[0] = static_cast<Byte>(0xC0 | (u >> 6));
            w[1] = static_cast<Byte>(0x80 | (u & 0x3F));
            w += 2;
            ++p;
        }
        else if (isHighSurrogate(static_cast<char16_t>(u)) && stop - p > 1 && isLowSurrogate(p[1]))
        {
            const uint32_t value = 0x10000 + ((u - 0xD800u) << 10) + (uint32_t(p[1]) - 0xDC00u);
            w[0] = static_cast<Byte>(0xF0 | (value >> 18));
            w[1] = static_cast<Byte>(0x80 | ((value >> 12) & 0x3F));
            w[2] = static_cast<Byte>(0x80 | ((value >> 6) & 0x3F));
            w[3] = static_cast<Byte>(0x80 | (value & 0x3F));
            w += 4;
            p += 2;
        }
        else
        {
            // Every other unit, a lone surrogate included, on its own.
            w[0] = static_cast<Byte>(0xE0 | (u >> 12));
            w[1] = static_cast<Byte>(0x80 | ((u >> 6) & 0x3F));
            w[2] = static_cast<Byte>(0x80 | (u & 0x3F));
            w += 3;
            ++p;
        }
    } while (p < stop && *p >= 0x80);
    out = w;
    return p;
}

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
        in = decodeMultiByteRun(in, stop, w);
    }
    return static_cast<size_t>(w - out);
}

size_t wideToUtf8Into(const char16_t* begin, const char16_t* end, char* out)
{
    const char16_t* p = begin;
    Byte* const start = reinterpret_cast<Byte*>(out);
    Byte* w = start;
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
        p = encodeMultiByteRun(p, end, w);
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
