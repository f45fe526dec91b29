// The SSE2 kernel: ASCII runs 16 bytes at a time; runs of three-byte
// sequences (CJK text) eight at a time, each sequence's bytes gathered into a
// 32-bit lane; a block of 16 bytes (or 8 units) of other mixed text converted
// without a branch that depends on the text, every position decoded as if a
// sequence started there, all checks made on bit masks at once; anything the
// masks do not accept goes to the rules of Utf8Rules.h one sequence at a
// time, which report the fault.
//
// SSE2 is part of every x86-64 processor and of every processor 32-bit
// Windows 8 and later run on; the 32-bit build still asks, like every kernel
// does: only the functions marked GMPI_SSE2 use it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <mpsdk/utf8/Utf8Kernel.h>
#include <mpsdk/utf8/Utf8Rules.h>

#if GMPI_UTF8_X86
#include <emmintrin.h>

// This kernel's instruction set: its functions' target and its processor check.
#define GMPI_UTF8_SSE2_SETS "sse2"
#define GMPI_SSE2 GMPI_UTF8_TARGET(GMPI_UTF8_SSE2_SETS)

namespace gmpi_sdk::utf8_detail
{
namespace
{
using std::size_t;
using std::ptrdiff_t;

// ---------------------------------------------------------------------------
// ASCII runs. These helpers handle the run of ASCII at the start of the
// input and answer its length. They may write a few positions past the run
// (never past the room the callers guarantee: one unit per input byte, three
// bytes per input unit); the caller overwrites those.
// ---------------------------------------------------------------------------
GMPI_SSE2 inline __m128i load16(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

GMPI_SSE2 inline void store16(void* at, __m128i value)
{
    _mm_storeu_si128(static_cast<__m128i*>(at), value);
}

// The leading ASCII bytes of [in, stop) as units in out.
GMPI_SSE2 inline size_t widenAsciiRun(const Byte* const in, const Byte* const stop, char16_t* const out)
{
    const Byte* p = in;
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
    while (p < stop && *p < 0x80)
    {
        out[p - in] = *p;
        ++p;
    }
    return static_cast<size_t>(p - in);
}

// The leading units below 0x80 of [in, stop) as bytes in out.
GMPI_SSE2 inline size_t narrowAsciiRun(const char16_t* const in, const char16_t* const stop, Byte* const out)
{
    const char16_t* p = in;
    const __m128i zero = _mm_setzero_si128();
    const __m128i aboveAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    // Long runs 32 units a step, one check for all.
    while (stop - p >= 32)
    {
        const __m128i a = load16(p);
        const __m128i b = load16(p + 8);
        const __m128i c = load16(p + 16);
        const __m128i d = load16(p + 24);
        const __m128i all = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), aboveAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(all, zero)) != 0xFFFF)
            break;
        store16(out + (p - in), _mm_packus_epi16(a, b));
        store16(out + (p - in) + 16, _mm_packus_epi16(c, d));
        p += 32;
    }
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
    while (p < stop && *p < 0x80)
    {
        out[p - in] = static_cast<Byte>(*p);
        ++p;
    }
    return static_cast<size_t>(p - in);
}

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

// The set bits of each byte (SSE2 processors need not have POPCNT).
constexpr std::array<std::uint8_t, 256> makeBitCounts()
{
    std::array<std::uint8_t, 256> counts{};
    for (unsigned i = 0; i < 256; ++i)
        counts[i] = static_cast<std::uint8_t>((i & 1u) + ((i >> 1) & 1u) + ((i >> 2) & 1u) + ((i >> 3) & 1u) +
                                              ((i >> 4) & 1u) + ((i >> 5) & 1u) + ((i >> 6) & 1u) + ((i >> 7) & 1u));
    return counts;
}
constexpr std::array<std::uint8_t, 256> bitCountOf = makeBitCounts();

template <int Lane>
GMPI_SSE2 inline void putUnit(__m128i units, char16_t* out, size_t& at, unsigned keep)
{
    out[at] = static_cast<char16_t>(_mm_extract_epi16(units, Lane));
    at += (keep >> Lane) & 1u;
}

// Eight positions of a block of one- to three-byte sequences, each decoded as
// a sequence of its class (the masks) starting there; b0, b1, b2: the byte at
// each position and the two after it, as 16-bit lanes. Marks overlong
// three-byte values in overlong.
GMPI_SSE2 inline __m128i mixedUnitsOf(__m128i b0, __m128i b1, __m128i b2, __m128i asciiMask, __m128i lead2Mask,
                                      __m128i lead3Mask, __m128i& overlong)
{
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i tail1 = _mm_and_si128(b1, low6);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), tail1);
    const __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(tail1, 6)),
                                       _mm_and_si128(b2, low6));
    // A three-byte value below 0x800 is overlong.
    overlong = _mm_or_si128(overlong, _mm_and_si128(lead3Mask, _mm_cmpeq_epi16(_mm_and_si128(three, _mm_set1_epi16(static_cast<short>(0xF800))), _mm_setzero_si128())));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(b0, asciiMask), _mm_and_si128(two, lead2Mask)),
                        _mm_and_si128(three, lead3Mask));
}

// Decodes the 16 bytes at in, and the end of a sequence that starts among
// them, when they hold only one- to three-byte sequences; answers the bytes
// consumed (16 to 18), or 0 to leave the block to the one-at-a-time path.
// Needs 18 readable bytes at in; writes at most 16 units.
GMPI_SSE2 GMPI_UTF8_INLINE size_t decodeMixedBlock(const Byte* in, __m128i bytes, char16_t*& w)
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
    __m128i overlong = zero;
    const __m128i low = mixedUnitsOf(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next1, zero),
                                _mm_unpacklo_epi8(next2, zero), _mm_unpacklo_epi8(isAscii, isAscii),
                                _mm_unpacklo_epi8(isLead2, isLead2), _mm_unpacklo_epi8(isLead3, isLead3), overlong);
    const __m128i high = mixedUnitsOf(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next1, zero),
                                 _mm_unpackhi_epi8(next2, zero), _mm_unpackhi_epi8(isAscii, isAscii),
                                 _mm_unpackhi_epi8(isLead2, isLead2), _mm_unpackhi_epi8(isLead3, isLead3), overlong);
    if (_mm_movemask_epi8(overlong) != 0)
        return 0;

    const unsigned keep = ~continuation & 0xFFFF;
    const unsigned highKeep = keep >> 8;
    // The two halves' units from where each begins, so the two chains of
    // positions do not wait for each other; the low half is written first,
    // so a unit it writes past its end is written over by the high half.
    size_t at = 0;
    size_t highAt = bitCountOf[keep & 0xFF];
    putUnit<0>(low, w, at, keep);
    putUnit<1>(low, w, at, keep);
    putUnit<2>(low, w, at, keep);
    putUnit<3>(low, w, at, keep);
    putUnit<4>(low, w, at, keep);
    putUnit<5>(low, w, at, keep);
    putUnit<6>(low, w, at, keep);
    putUnit<7>(low, w, at, keep);
    putUnit<0>(high, w, highAt, highKeep);
    putUnit<1>(high, w, highAt, highKeep);
    putUnit<2>(high, w, highAt, highKeep);
    putUnit<3>(high, w, highAt, highKeep);
    putUnit<4>(high, w, highAt, highKeep);
    putUnit<5>(high, w, highAt, highKeep);
    putUnit<6>(high, w, highAt, highKeep);
    putUnit<7>(high, w, highAt, highKeep);
    w += highAt;
    return 16 + ((claimed >> 16) & 1u) + ((claimed >> 17) & 1u);
}

// Eight positions of a block of ASCII and two-byte sequences, each decoded as
// a sequence of its class starting there (b0, b1 as in mixedUnitsOf).
GMPI_SSE2 inline __m128i latinUnitsOf(__m128i b0, __m128i b1, __m128i lead2Mask)
{
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6),
                                     _mm_and_si128(b1, _mm_set1_epi16(0x3F)));
    return _mm_or_si128(_mm_andnot_si128(lead2Mask, b0), _mm_and_si128(lead2Mask, two));
}

// Decodes the 16 bytes at in, and the end of a two-byte sequence that starts
// at the last of them, when they hold only ASCII and two-byte sequences (Latin
// text): the same work as decodeMixedBlock with less to check. Answers the
// bytes consumed (16 or 17), or 0 to leave the block to the other paths.
// Needs 17 readable bytes at in; writes at most 16 units.
GMPI_SSE2 GMPI_UTF8_INLINE size_t decodeLatinBlock(const Byte* in, __m128i bytes, char16_t*& w)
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
    const __m128i low = latinUnitsOf(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next1, zero),
                                _mm_unpacklo_epi8(isLead2, isLead2));
    const __m128i high = latinUnitsOf(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next1, zero),
                                 _mm_unpackhi_epi8(isLead2, isLead2));

    alignas(16) char16_t units[16];
    store16(units, low);
    store16(units + 8, high);
    const unsigned keep = ~continuation & 0xFFFF;
    // As in decodeMixedBlock: each half from where it begins, the low first.
    char16_t* out = w;
    for (int i = 0; i < 8; ++i)
    {
        *out = units[i];
        out += (keep >> i) & 1u;
    }
    char16_t* highOut = w + bitCountOf[keep & 0xFF];
    for (int i = 8; i < 16; ++i)
    {
        *highOut = units[i];
        highOut += (keep >> i) & 1u;
    }
    w = highOut;
    return 16 + ((claimed >> 16) & 1u);
}

// Four units (in 32-bit lanes x) as the bytes of their UTF-8 in the low bytes
// of four words, first byte lowest, and the number of bytes of each.
GMPI_SSE2 inline void encodeWords(__m128i x, uint32_t* words, uint32_t* lengths)
{
    const __m128i low6 = _mm_set1_epi32(0x3F);
    const __m128i mark = _mm_set1_epi32(0x80);
    const __m128i last = _mm_slli_epi32(_mm_or_si128(_mm_and_si128(x, low6), mark), 8);
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 6), _mm_set1_epi32(0xC0)), last);
    const __m128i middle = _mm_slli_epi32(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 6), low6), mark), 8);
    const __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 12), _mm_set1_epi32(0xE0)),
                                       _mm_or_si128(middle, _mm_slli_epi32(last, 8)));
    const __m128i twoOrMore = _mm_cmpgt_epi32(x, _mm_set1_epi32(0x7F));
    const __m128i threeBytes = _mm_cmpgt_epi32(x, _mm_set1_epi32(0x7FF));
    const __m128i word = _mm_or_si128(
        _mm_andnot_si128(twoOrMore, x),
        _mm_or_si128(_mm_and_si128(_mm_andnot_si128(threeBytes, twoOrMore), two), _mm_and_si128(threeBytes, three)));
    _mm_store_si128(reinterpret_cast<__m128i*>(words), word);
    _mm_store_si128(reinterpret_cast<__m128i*>(lengths),
                    _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(1), twoOrMore), threeBytes));
}

// Encodes 8 units when none is a surrogate; answers false to leave
// them to the one-at-a-time path. Needs 9 units at p (each unit's bytes are
// written as four, so the last may reach one byte past its own).
GMPI_SSE2 GMPI_UTF8_INLINE bool encodeMixedBlock(__m128i units, Byte*& w)
{
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))),
                                          _mm_set1_epi16(static_cast<short>(0xD800)))) != 0)
        return false;

    alignas(16) uint32_t words[8];
    alignas(16) uint32_t lengths[8];
    encodeWords(_mm_unpacklo_epi16(units, zero), words, lengths);
    encodeWords(_mm_unpackhi_epi16(units, zero), words + 4, lengths + 4);
    putEncodedWords(words, lengths, 8, w);
    return true;
}

// Encodes 8 units that are all below 0x800 (ASCII and two-byte letters; the
// caller has checked). Needs room for 16 bytes at w (each unit's bytes are
// written as two, so the last may reach one byte past its own).
GMPI_SSE2 GMPI_UTF8_INLINE void encodeLatinUnits(__m128i units, Byte*& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i isAscii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    // Lead byte in the low half, continuation byte in the high half.
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0)),
                                     _mm_slli_epi16(_mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)),
                                                                 _mm_set1_epi16(0x80)), 8));
    const __m128i words = _mm_or_si128(_mm_and_si128(isAscii, units), _mm_andnot_si128(isAscii, two));
    // One bit per unit (the even bits of the byte mask): set where it takes two bytes.
    const unsigned wide = ~static_cast<unsigned>(_mm_movemask_epi8(isAscii)) & 0xFFFF;
    // The words written one after the other from two 64-bit halves, each
    // advancing the output by its one byte or two.
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), words);
    Byte* out = w;
    for (int half = 0; half < 2; ++half)
    {
        uint64_t four = halves[half];
        for (int lane = 4 * half; lane < 4 * half + 4; ++lane)
        {
            const auto pair = static_cast<uint16_t>(four);
            std::memcpy(out, &pair, 2);
            out += 1 + ((wide >> (2 * lane)) & 1u);
            four >>= 16;
        }
    }
    w = out;
}

// ---------------------------------------------------------------------------
// Runs of three-byte sequences (CJK text), eight at a time: each sequence's
// bytes in a 32-bit lane, first byte lowest, so every lane is decoded
// (encoded) by the same shifts and checked at once.
// ---------------------------------------------------------------------------

// Four three-byte sequences at `at`, each in a 32-bit lane: two a 64-bit lane
// (bytes 0..7 and 6..13), the second moved from its fourth byte to its fifth.
GMPI_SSE2 inline __m128i gatherThreeByteSequences(const Byte* at)
{
    const __m128i pairs = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 6)));
    return _mm_or_si128(_mm_and_si128(pairs, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF)),
                        _mm_and_si128(_mm_slli_epi64(pairs, 8), _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)));
}

// The units of four such lanes, as signed 16-bit values in 32-bit lanes (so
// the signed pack keeps them whole); good: the lanes that hold a lead E0..EF,
// two continuation bytes and a value from 0x800 up, one bit each.
GMPI_SSE2 inline __m128i threeByteUnitsOf(__m128i lanes, int& good)
{
    const __m128i units =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x0F)), 12),
                                  _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x3F00)), 2)),
                     _mm_and_si128(_mm_srli_epi32(lanes, 16), _mm_set1_epi32(0x3F)));
    const __m128i shaped = _mm_cmpeq_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x00C0C0F0)), _mm_set1_epi32(0x008080E0));
    good = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(_mm_cmplt_epi32(units, _mm_set1_epi32(0x800)), shaped)));
    return _mm_srai_epi32(_mm_slli_epi32(units, 16), 16);
}

// Decodes the three-byte sequences at the start of the 24 bytes at in, up to
// eight, and answers how many (0 when the first is none, or overlong). Needs
// 26 readable bytes at in; writes 8 units.
GMPI_SSE2 GMPI_UTF8_INLINE size_t decodeThreeByteRun(const Byte* in, char16_t*& w)
{
    const __m128i x = gatherThreeByteSequences(in);
    const __m128i y = gatherThreeByteSequences(in + 12);
    int goodX, goodY;
    const __m128i low = threeByteUnitsOf(x, goodX);
    const __m128i high = threeByteUnitsOf(y, goodY);
    store16(w, _mm_packs_epi32(low, high));
    const auto good = static_cast<unsigned>(goodX | (goodY << 4));
    // Eight in a row is the common case, and a branch the processor predicts:
    // the next run's loads then need not wait for this run's checks.
    if (good == 0xFF)
    {
        w += 8;
        return 8;
    }
    const auto run = static_cast<size_t>(std::countr_one(good));
    w += run;
    return run;
}

// Four lanes of three bytes as twelve bytes in a row: the second lane of each
// 64-bit half moved down by a byte, then the upper half by two.
GMPI_SSE2 inline __m128i packThrees(__m128i lanes)
{
    const __m128i six = _mm_or_si128(
        _mm_and_si128(lanes, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF)),
        _mm_and_si128(_mm_srli_epi64(lanes, 8),
                      _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF, static_cast<int>(0xFF000000u))));
    return _mm_or_si128(_mm_move_epi64(six), _mm_slli_si128(_mm_srli_si128(six, 8), 6));
}

// The bytes of four lanes of one byte (where ascii is set) or three, packed:
// in each 64-bit half the second lane moved down to follow the first, then
// the upper half moved down to follow the lower one's two, four or six bytes.
GMPI_SSE2 inline __m128i packOneOrThree(__m128i lanes, __m128i ascii)
{
    const __m128i firstAscii = _mm_shuffle_epi32(ascii, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i afterOne = _mm_srli_epi64(lanes, 24);
    const __m128i afterThree = _mm_and_si128(_mm_srli_epi64(lanes, 8), _mm_set_epi32(-1, static_cast<int>(0xFF000000u), -1,
                                                                                     static_cast<int>(0xFF000000u)));
    const __m128i pairs = _mm_or_si128(_mm_and_si128(lanes, _mm_set_epi32(0, -1, 0, -1)),
                                       _mm_or_si128(_mm_and_si128(firstAscii, afterOne), _mm_andnot_si128(firstAscii, afterThree)));
    const __m128i ascii0 = _mm_shuffle_epi32(ascii, 0x00);
    const __m128i ascii1 = _mm_shuffle_epi32(ascii, 0x55);
    const __m128i upper = _mm_srli_si128(pairs, 8);
    const __m128i afterTwo = _mm_and_si128(_mm_and_si128(ascii0, ascii1), _mm_slli_si128(upper, 2));
    const __m128i afterFour = _mm_and_si128(_mm_xor_si128(ascii0, ascii1), _mm_slli_si128(upper, 4));
    const __m128i afterSix = _mm_andnot_si128(_mm_or_si128(ascii0, ascii1), _mm_slli_si128(upper, 6));
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_or_si128(afterTwo, _mm_or_si128(afterFour, afterSix)));
}

// The bytes of four such lanes, by the lanes of one byte (bit i: lane i).
constexpr std::uint8_t lengthOfFour[16] = {12, 10, 10, 8, 10, 8, 8, 6, 10, 8, 8, 6, 8, 6, 6, 4};

// Encodes 8 units at once when each takes one byte or three (CJK text with its
// ASCII: none from 0x80 to 0x7FF, no surrogate); answers false to leave them
// to the other paths. Needs room for 28 bytes at w.
GMPI_SSE2 GMPI_UTF8_INLINE bool encodeCjkBlock(__m128i units, Byte*& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    const __m128i isAscii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i other = _mm_or_si128(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))),
                                       _mm_andnot_si128(isAscii, _mm_cmpeq_epi16(top, zero)));
    if (_mm_movemask_epi8(other) != 0)
        return false;
    // The first two bytes in a 16-bit lane (an ASCII unit's one byte alone),
    // the third (none for ASCII) in another; then the three in a 32-bit lane.
    const __m128i three = _mm_or_si128(
        _mm_or_si128(_mm_srli_epi16(units, 12), _mm_set1_epi16(0xE0)),
        _mm_slli_epi16(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)), 8));
    const __m128i first = _mm_or_si128(_mm_and_si128(isAscii, units), _mm_andnot_si128(isAscii, three));
    const __m128i third = _mm_andnot_si128(isAscii, _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)));
    const __m128i low = _mm_unpacklo_epi16(first, third);
    const __m128i high = _mm_unpackhi_epi16(first, third);
    const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(isAscii));
    if (ascii == 0)
    {
        // Three bytes every unit: the common case, on a branch the processor
        // predicts.
        store16(w, packThrees(low));
        store16(w + 12, packThrees(high));
        w += 24;
        return true;
    }
    // Otherwise the lanes of one byte and of three are packed the same way
    // whatever their order, without a branch that depends on it.
    const __m128i asciiLow = _mm_unpacklo_epi16(isAscii, isAscii);
    const __m128i asciiHigh = _mm_unpackhi_epi16(isAscii, isAscii);
    store16(w, packOneOrThree(low, asciiLow));
    w += lengthOfFour[_mm_movemask_ps(_mm_castsi128_ps(asciiLow))];
    store16(w, packOneOrThree(high, asciiHigh));
    w += lengthOfFour[_mm_movemask_ps(_mm_castsi128_ps(asciiHigh))];
    return true;
}

// ---------------------------------------------------------------------------
// Exact result lengths, so a result is allocated once and never filled
// before it is written.
// ---------------------------------------------------------------------------

// The units that valid UTF-8 in [in, stop) decodes to: one per byte that is
// not a continuation byte, plus one more per four-byte lead. For bad input
// only an estimate; the conversion itself finds the fault.
GMPI_SSE2 inline size_t sse2UnitCount(const Byte* p, const Byte* const stop)
{
    size_t units = static_cast<size_t>(stop - p);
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
    // The tail's bytes are counted once in units already; the reference
    // count of the tail replaces that.
    return units - static_cast<size_t>(stop - p) + unitCountOf(p, stop);
}

GMPI_SSE2 inline size_t sse2ByteCount(const char16_t* p, const char16_t* const stop)
{
    size_t bytes = static_cast<size_t>(stop - p);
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
    // As above: the reference count of the tail in place of its one byte a unit.
    return bytes - static_cast<size_t>(stop - p) + byteCountOf(p, stop);
}

// The whole conversions.
GMPI_SSE2 size_t decode(const Byte* in, const Byte* const stop, char16_t* const out)
{
    char16_t* w = out;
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
                const size_t run = widenAsciiRun(in, stop, w);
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
            const size_t run = widenAsciiRun(in, stop, w);
            in += run;
            w += run;
            continue;
        }
        if (lead >= 0xE0 && lead < 0xF0)
        {
            if (stop - in >= 26)
            {
                const size_t run = decodeThreeByteRun(in, w);
                if (run != 0)
                {
                    in += 3 * run;
                    continue;
                }
            }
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

GMPI_SSE2 size_t encode(const char16_t* p, const char16_t* const end, Byte* const start)
{
    Byte* w = start;
    // As above: ASCII runs many units at a time, ASCII mixed with units below
    // 0x800 (Latin text) and runs of units from 0x800 up (CJK text) in
    // blocks, the rest one at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i aboveAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i aboveTwoBytes = _mm_set1_epi16(static_cast<short>(0xF800));
    bool latin = false; // as in decode
    while (end - p >= 9)
    {
        if (end - p >= 32 && *p < 0x800 && (latin || *p >= 0x80))
        {
            const __m128i all = _mm_or_si128(_mm_or_si128(load16(p), load16(p + 8)),
                                             _mm_or_si128(load16(p + 16), load16(p + 24)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(all, aboveAscii), zero)) == 0xFFFF)
            {
                const size_t run = narrowAsciiRun(p, end, w);
                p += run;
                w += run;
                continue;
            }
            // All of the next 32 units below 0x800 (Latin text): four blocks
            // branch-free, however the ASCII and the letters mix.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(all, aboveTwoBytes), zero)) == 0xFFFF)
            {
                encodeLatinUnits(load16(p), w);
                encodeLatinUnits(load16(p + 8), w);
                encodeLatinUnits(load16(p + 16), w);
                encodeLatinUnits(load16(p + 24), w);
                p += 32;
                latin = true;
                continue;
            }
            latin = false;
        }
        const char16_t unit = *p;
        if (unit < 0x80)
        {
            const size_t run = narrowAsciiRun(p, end, w);
            p += run;
            w += run;
            continue;
        }
        if (unit >= 0x800 && end - p >= 10 && encodeCjkBlock(load16(p), w))
        {
            // CJK text: its blocks one after the other.
            p += 8;
            while (end - p >= 10 && encodeCjkBlock(load16(p), w))
                p += 8;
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
} // namespace

extern const Utf8Kernel sse2Kernel = {"sse2", instructionSetsOf(GMPI_UTF8_SSE2_SETS), decode, encode, sse2UnitCount, sse2ByteCount};
} // namespace gmpi_sdk::utf8_detail
#endif
