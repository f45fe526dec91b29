// The AVX2 kernel: 32 bytes (16 units) a step, every length of sequence in
// the vector registers.
//
// UTF-8 to wide: a block of 32 bytes that starts a sequence is classified on
// bit masks (ASCII, continuation, two-, three- and four-byte leads), its
// structure checked at once (every continuation byte claimed by exactly one
// lead, no byte that leads nothing), its values checked (overlong forms,
// nothing above 0x10FFFF), and every position decoded as if a sequence
// started there: the low and the high byte of its unit in two byte vectors
// (a four-byte sequence gives its high surrogate at its lead and its low
// surrogate at its second byte). The units of the positions that start
// sequences are then moved together, eight lanes at a time, by a byte
// shuffle from a table indexed by the lanes to keep. A sequence cut by the
// end of the block is left to the next block; a block with any fault goes to
// the rules one sequence at a time, which report it exactly as every other
// kernel does.
//
// Wide to UTF-8: 16 units are all ASCII (narrowed at once), all below 0x800
// (each written as one or two bytes in a 16-bit lane, the empty bytes dropped
// by a table shuffle for eight units at a time), or anything else: each unit
// written as one to three bytes in a 32-bit lane, a surrogate pair as the
// first two bytes of its sequence in the lane of its high unit and the last
// two in the lane of its low unit, the empty bytes dropped by a table shuffle
// for four units at a time. A pair cut by the end of the block is left to the
// next block.
//
// The last bytes (units) of a text go through the same blocks from a copy
// padded with zeros, so short texts take the vector paths too.
//
// Only the functions marked GMPI_AVX2 use AVX2, and they run only where the
// processor has every set of GMPI_UTF8_AVX2_SETS.

#include <array>
#include <cstdint>
#include <cstring>

#include <mpsdk/utf8/Utf8Kernel.h>
#include <mpsdk/utf8/Utf8Rules.h>

#if GMPI_UTF8_X86_64
// This kernel's instruction sets: its functions' target and its processor check.
#define GMPI_UTF8_AVX2_SETS "sse2,avx2,bmi,bmi2,popcnt,lzcnt"
#define GMPI_AVX2 GMPI_UTF8_TARGET(GMPI_UTF8_AVX2_SETS)

namespace gmpi_sdk::utf8_detail
{
namespace
{
using std::size_t;

// A set the processor check does not know stops the build here.
constexpr InstructionSets avx2Sets = instructionSetsOf(GMPI_UTF8_AVX2_SETS);

// ---------------------------------------------------------------------------
// Shuffle tables, made at compile time. Each entry is a byte shuffle for one
// 128-bit lane; 0x80 writes a zero.
// ---------------------------------------------------------------------------
struct Shuffle
{
    alignas(16) std::uint8_t bytes[16];
};
using ShuffleTable = std::array<Shuffle, 256>;

// For each set of kept 16-bit lanes out of eight (bit i: lane i), the shuffle
// that moves them, in order, to the front.
constexpr ShuffleTable makeKeptUnits()
{
    ShuffleTable table{};
    for (unsigned keep = 0; keep < 256; ++keep)
    {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
            if ((keep >> lane) & 1u)
            {
                table[keep].bytes[at++] = static_cast<std::uint8_t>(2 * lane);
                table[keep].bytes[at++] = static_cast<std::uint8_t>(2 * lane + 1);
            }
        while (at < 16)
            table[keep].bytes[at++] = 0x80;
    }
    return table;
}

// Eight 16-bit lanes, each holding one byte (its low one) or two (bit i:
// lane i holds two), packed.
constexpr ShuffleTable makeOneOrTwoBytes()
{
    ShuffleTable table{};
    for (unsigned two = 0; two < 256; ++two)
    {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
        {
            table[two].bytes[at++] = static_cast<std::uint8_t>(2 * lane);
            if ((two >> lane) & 1u)
                table[two].bytes[at++] = static_cast<std::uint8_t>(2 * lane + 1);
        }
        while (at < 16)
            table[two].bytes[at++] = 0x80;
    }
    return table;
}

// Four 32-bit lanes, each holding one to three bytes that end at its third
// byte, packed. Two bits a lane (lane i at bits 2i, 2i + 1): the first set for
// two bytes or more, the second for three; 1 + both bits is the lane's length.
constexpr ShuffleTable makeOneToThreeBytes()
{
    ShuffleTable table{};
    for (unsigned key = 0; key < 256; ++key)
    {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 4; ++lane)
        {
            const unsigned length = 1 + ((key >> (2 * lane)) & 1u) + ((key >> (2 * lane + 1)) & 1u);
            for (unsigned b = 3 - length; b < 3; ++b)
                table[key].bytes[at++] = static_cast<std::uint8_t>(4 * lane + b);
        }
        while (at < 16)
            table[key].bytes[at++] = 0x80;
    }
    return table;
}

alignas(64) constexpr ShuffleTable keptUnits = makeKeptUnits();
alignas(64) constexpr ShuffleTable oneOrTwoBytes = makeOneOrTwoBytes();
alignas(64) constexpr ShuffleTable oneToThreeBytes = makeOneToThreeBytes();

GMPI_AVX2 inline __m256i load32(const void* at)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

GMPI_AVX2 inline __m256i set8(unsigned value)
{
    return _mm256_set1_epi8(static_cast<char>(value));
}

GMPI_AVX2 inline __m256i set16(unsigned value)
{
    return _mm256_set1_epi16(static_cast<short>(value));
}

GMPI_AVX2 inline std::uint32_t bitsOf(__m256i mask)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

GMPI_AVX2 inline unsigned count(std::uint32_t bits)
{
    return static_cast<unsigned>(_mm_popcnt_u32(bits));
}

// Two table entries, one for each 128-bit lane.
GMPI_AVX2 inline __m256i shufflesOf(const ShuffleTable& table, unsigned low, unsigned high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table[low].bytes))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(table[high].bytes)), 1);
}

GMPI_AVX2 inline void store16(void* at, __m128i value)
{
    _mm_storeu_si128(static_cast<__m128i*>(at), value);
}

// Each byte (16-bit lane) moved up by one position across the whole register;
// the first position takes zero.
GMPI_AVX2 inline __m256i previousBytes(__m256i v)
{
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
}

GMPI_AVX2 inline __m256i previousUnits(__m256i v)
{
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
}

// ---------------------------------------------------------------------------
// UTF-8 to wide.
// ---------------------------------------------------------------------------

// Decodes the block of 32 bytes v at in, which starts a sequence (else the
// structure check refuses it). Answers the bytes consumed (every sequence
// that starts and ends among the 32), or 0 when the block holds a fault, for
// the rules to report. Needs 34 readable bytes at in; writes 8 units at a
// time, at most 32 in all, never more than one per byte consumed before the
// last store.
template <bool Three, bool Four>
GMPI_AVX2 GMPI_UTF8_INLINE size_t decodeBlock(const Byte* in, __m256i v, std::uint32_t nonAscii, std::uint32_t continuation,
                                    std::uint32_t fromE0, std::uint32_t fromF0, char16_t*& w)
{
    const std::uint32_t lead = nonAscii & ~continuation;
    // C0 and C1 lead overlong forms only; F5..FF values above 0x10FFFF or nothing.
    std::uint32_t badLead = bitsOf(_mm256_cmpeq_epi8(_mm256_and_si256(v, set8(0xFE)), set8(0xC0)));
    if (Four)
        badLead |= bitsOf(_mm256_cmpgt_epi8(v, set8(0xF4))) & nonAscii;
    const std::uint32_t lead34 = Three || Four ? fromE0 : 0;
    const std::uint32_t lead4 = Four ? fromF0 : 0;
    // The continuation bytes the leads claim must be exactly those there are;
    // a lead inside another's sequence is claimed but no continuation byte,
    // so overlaps show too. Claims past the block belong to the last lead.
    const std::uint64_t claimed = (std::uint64_t{lead} << 1) | (std::uint64_t{lead34} << 2) | (std::uint64_t{lead4} << 3);
    if (badLead != 0 || static_cast<std::uint32_t>(claimed) != continuation)
        return 0;
    // A sequence that runs past the block (its lead the last) is left to the next.
    const size_t consumed = (claimed >> 32) != 0 ? 31 - _lzcnt_u32(lead) : 32;
    const std::uint32_t taken = consumed == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << consumed) - 1;

    const __m256i next1 = load32(in + 1);
    const __m256i tail1 = _mm256_and_si256(next1, set8(0x3F));
    // Two bytes: value = (lead & 0x1F) << 6 | tail1.
    __m256i low = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(v, set8(0x03)), 6), tail1);
    __m256i high = _mm256_srli_epi16(_mm256_and_si256(v, set8(0x1C)), 2);
    // ASCII lanes keep their byte; every other lane (continuation bytes
    // included, which are dropped) takes the two-byte form.
    low = _mm256_blendv_epi8(v, low, v);
    high = _mm256_blendv_epi8(_mm256_setzero_si256(), high, v);
    std::uint32_t keep = ~continuation;
    if (Three || Four)
    {
        const __m256i next2 = load32(in + 2);
        // Overlong three- and four-byte forms, and four-byte values above
        // 0x10FFFF, are told by the lead and the byte after it.
        __m256i badValue = _mm256_and_si256(_mm256_cmpeq_epi8(v, set8(0xE0)), _mm256_cmpgt_epi8(set8(0xA0), next1));
        if (Four)
        {
            badValue = _mm256_or_si256(
                badValue, _mm256_and_si256(_mm256_cmpeq_epi8(v, set8(0xF0)), _mm256_cmpgt_epi8(set8(0x90), next1)));
            badValue = _mm256_or_si256(
                badValue, _mm256_and_si256(_mm256_cmpeq_epi8(v, set8(0xF4)), _mm256_cmpgt_epi8(next1, set8(0x8F))));
        }
        if ((bitsOf(badValue) & taken) != 0)
            return 0;
        // Three bytes: value = (lead & 0x0F) << 12 | tail1 << 6 | tail2. The
        // masks before each shift keep bits from crossing into the next byte.
        const __m256i low3 =
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(next1, set8(0x03)), 6), _mm256_and_si256(next2, set8(0x3F)));
        const __m256i high3 = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(v, set8(0x0F)), 4),
                                              _mm256_srli_epi16(_mm256_and_si256(next1, set8(0x3C)), 2));
        // From E0 up.
        const __m256i isLead34 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, set8(0xE0)), v);
        low = _mm256_blendv_epi8(low, low3, isLead34);
        high = _mm256_blendv_epi8(high, high3, isLead34);
        if (Four)
        {
            // The lead's lane: value >> 10 (0x40..0x43F), the high surrogate
            // once 0xD7C0 is added below. The second byte's lane: the low
            // surrogate, 0xDC00 | (byte 2 & 0x0F) << 6 | (byte 3 & 0x3F),
            // whose low byte is the three-byte form's.
            const __m256i isLead4 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, set8(0xF0)), v);
            const __m256i isSecond = previousBytes(isLead4);
            const __m256i low4 = _mm256_or_si256(_mm256_slli_epi16(tail1, 2),
                                                 _mm256_srli_epi16(_mm256_and_si256(next2, set8(0x30)), 4));
            low = _mm256_blendv_epi8(low, low4, isLead4);
            high = _mm256_blendv_epi8(high, _mm256_and_si256(v, set8(0x07)), isLead4);
            low = _mm256_blendv_epi8(low, low3, isSecond);
            high = _mm256_blendv_epi8(
                high, _mm256_or_si256(_mm256_srli_epi16(_mm256_and_si256(next1, set8(0x0C)), 2), set8(0xDC)), isSecond);
            keep |= lead4 << 1;
            // Units of positions [0, 8) and [16, 24), then [8, 16) and [24, 32).
            const __m256i add = set16(0xD7C0);
            const __m256i units0 = _mm256_add_epi16(_mm256_unpacklo_epi8(low, high),
                                                    _mm256_and_si256(_mm256_unpacklo_epi8(isLead4, isLead4), add));
            const __m256i units1 = _mm256_add_epi16(_mm256_unpackhi_epi8(low, high),
                                                    _mm256_and_si256(_mm256_unpackhi_epi8(isLead4, isLead4), add));
            keep &= taken;
            const unsigned k0 = keep & 0xFF, k1 = (keep >> 8) & 0xFF, k2 = (keep >> 16) & 0xFF, k3 = keep >> 24;
            const __m256i packed0 = _mm256_shuffle_epi8(units0, shufflesOf(keptUnits, k0, k2));
            const __m256i packed1 = _mm256_shuffle_epi8(units1, shufflesOf(keptUnits, k1, k3));
            store16(w, _mm256_castsi256_si128(packed0));
            w += count(k0);
            store16(w, _mm256_castsi256_si128(packed1));
            w += count(k1);
            store16(w, _mm256_extracti128_si256(packed0, 1));
            w += count(k2);
            store16(w, _mm256_extracti128_si256(packed1, 1));
            w += count(k3);
            return consumed;
        }
    }
    keep &= taken;
    // Units of positions [0, 8) and [16, 24), then [8, 16) and [24, 32).
    const __m256i units0 = _mm256_unpacklo_epi8(low, high);
    const __m256i units1 = _mm256_unpackhi_epi8(low, high);
    const unsigned k0 = keep & 0xFF, k1 = (keep >> 8) & 0xFF, k2 = (keep >> 16) & 0xFF, k3 = keep >> 24;
    const __m256i packed0 = _mm256_shuffle_epi8(units0, shufflesOf(keptUnits, k0, k2));
    const __m256i packed1 = _mm256_shuffle_epi8(units1, shufflesOf(keptUnits, k1, k3));
    store16(w, _mm256_castsi256_si128(packed0));
    w += count(k0);
    store16(w, _mm256_castsi256_si128(packed1));
    w += count(k1);
    store16(w, _mm256_extracti128_si256(packed0, 1));
    w += count(k2);
    store16(w, _mm256_extracti128_si256(packed1, 1));
    w += count(k3);
    return consumed;
}

// One step at in: 32 ASCII bytes widened, or a block of mixed text through
// decodeBlock. Answers the bytes consumed, 0 for a fault. Needs 34 readable
// bytes at in.
GMPI_AVX2 GMPI_UTF8_INLINE size_t decodeStep(const Byte* in, char16_t*& w)
{
    const __m256i v = load32(in);
    const std::uint32_t nonAscii = bitsOf(v);
    if (nonAscii == 0)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
        w += 32;
        return 32;
    }
    // Signed compares: 80..BF are below C0 (-64); E0..FF and F0..FF are
    // above DF (-33) and EF (-17), as ASCII is, which nonAscii removes.
    const std::uint32_t continuation = bitsOf(_mm256_cmpgt_epi8(set8(0xC0), v));
    const std::uint32_t fromE0 = bitsOf(_mm256_cmpgt_epi8(v, set8(0xDF))) & nonAscii;
    if (fromE0 == 0)
        return decodeBlock<false, false>(in, v, nonAscii, continuation, 0, 0, w); // Latin text
    const std::uint32_t fromF0 = bitsOf(_mm256_cmpgt_epi8(v, set8(0xEF))) & nonAscii;
    if (fromF0 == 0)
        return decodeBlock<true, false>(in, v, nonAscii, continuation, fromE0, 0, w); // CJK text
    return decodeBlock<true, true>(in, v, nonAscii, continuation, fromE0, fromF0, w);
}

// The bytes a step reads: 32, and two more for the ends of sequences.
constexpr size_t decodeReach = 34;

GMPI_AVX2 size_t decode(const Byte* in, const Byte* const stop, char16_t* const out)
{
    char16_t* w = out;
    while (static_cast<size_t>(stop - in) >= decodeReach)
    {
        if (stop - in >= 64)
        {
            // Long ASCII runs 64 bytes a step.
            const __m256i a = load32(in);
            const __m256i b = load32(in + 32);
            if (bitsOf(_mm256_or_si256(a, b)) == 0)
            {
                auto* to = reinterpret_cast<__m256i*>(w);
                _mm256_storeu_si256(to, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)));
                _mm256_storeu_si256(to + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)));
                _mm256_storeu_si256(to + 2, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
                _mm256_storeu_si256(to + 3, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
                in += 64;
                w += 64;
                continue;
            }
        }
        const size_t consumed = decodeStep(in, w);
        // A fault, or a block that does not start a sequence: the rules find
        // and report it (or decode the block and go on).
        in = consumed != 0 ? in + consumed : decodeSequences(in, in + 32, stop, w);
    }
    if (in == stop)
        return static_cast<size_t>(w - out);

    // The last bytes, from a copy followed by zeros: each zero is an ASCII
    // byte that decodes to one unit at the end, so the zeros decoded are
    // taken off again; a sequence cut by the end of the text meets a zero
    // and goes to the rules, which report it.
    const auto left = static_cast<size_t>(stop - in);
    alignas(32) Byte padded[3 * decodeReach] = {};
    std::memcpy(padded, in, left);
    char16_t units[3 * decodeReach];
    const Byte* p = padded;
    char16_t* u = units;
    while (p < padded + left)
    {
        const size_t consumed = decodeStep(p, u);
        if (consumed == 0)
            break;
        p += consumed;
    }
    if (p >= padded + left)
    {
        const size_t made = static_cast<size_t>(u - units) - static_cast<size_t>(p - (padded + left));
        std::memcpy(w, units, made * sizeof(char16_t));
        return static_cast<size_t>(w - out) + made;
    }
    std::memcpy(w, units, static_cast<size_t>(u - units) * sizeof(char16_t));
    w += u - units;
    decodeSequences(in + (p - padded), stop, stop, w);
    return static_cast<size_t>(w - out);
}

GMPI_AVX2 size_t unitCount(const Byte* in, const Byte* const stop)
{
    // One unit per byte that is no continuation byte, two per four-byte lead.
    size_t units = static_cast<size_t>(stop - in);
    while (stop - in >= 32)
    {
        const __m256i v = load32(in);
        units -= count(bitsOf(_mm256_cmpgt_epi8(set8(0xC0), v)));
        units += count(bitsOf(_mm256_cmpgt_epi8(v, set8(0xEF))) & bitsOf(v));
        in += 32;
    }
    return units - static_cast<size_t>(stop - in) + unitCountOf(in, stop);
}

// ---------------------------------------------------------------------------
// Wide to UTF-8.
// ---------------------------------------------------------------------------

// Units below 0x800 as the bytes of their UTF-8 in 16-bit lanes, lead byte
// low, continuation byte high; ASCII lanes (isAscii) as they are.
GMPI_AVX2 inline __m256i oneOrTwoByteWords(__m256i units, __m256i isAscii)
{
    const __m256i two = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi16(units, 6), set16(0xC0)),
        _mm256_slli_epi16(_mm256_or_si256(_mm256_and_si256(units, set16(0x3F)), set16(0x80)), 8));
    return _mm256_blendv_epi8(two, units, isAscii);
}

// Encodes the 16 units at p (loaded in units), not all ASCII. Answers the
// units consumed: 16, or 15 when the last starts a surrogate pair that ends
// in the next block. Needs 18 readable units at p (a pair's second unit, and
// room: each 16-byte store may reach past the block's own bytes).
GMPI_AVX2 GMPI_UTF8_INLINE size_t encodeBlock(const char16_t* p, __m256i units, Byte*& w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i isAscii = _mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xFF80)), zero);
    const __m256i belowThree = _mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xF800)), zero);
    if (bitsOf(belowThree) == ~std::uint32_t{0})
    {
        // Latin text: one or two bytes a unit. One mask byte per unit, for
        // units 0..7 in bits 0..7 and 8..15 in bits 16..23.
        const std::uint32_t two = ~bitsOf(_mm256_packs_epi16(isAscii, set16(0xFFFF)));
        const unsigned t0 = two & 0xFF, t1 = (two >> 16) & 0xFF;
        const __m256i packed =
            _mm256_shuffle_epi8(oneOrTwoByteWords(units, isAscii), shufflesOf(oneOrTwoBytes, t0, t1));
        store16(w, _mm256_castsi256_si128(packed));
        w += 8 + count(t0);
        store16(w, _mm256_extracti128_si256(packed, 1));
        w += 8 + count(t1);
        return 16;
    }

    // Each unit's bytes, its last one at the third byte of a 32-bit lane:
    // first, second and third of three; second and third of two (the lead
    // 0xC0 | u >> 6 being 0x80 | (u >> 6) with 0x40 added) and of each half
    // of a surrogate pair; the third alone of an ASCII unit.
    const __m256i last = _mm256_or_si256(_mm256_and_si256(units, set16(0x3F)), set16(0x80));
    const __m256i first = _mm256_or_si256(_mm256_srli_epi16(units, 12), set16(0xE0));
    __m256i second = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(units, 6), set16(0x3F)), set16(0x80)),
                                     _mm256_and_si256(belowThree, set16(0x40)));
    __m256i third = _mm256_blendv_epi8(last, units, isAscii);
    // Lanes of three bytes: from 0x800 up, but not half of a pair.
    __m256i notThree = belowThree;
    size_t consumed = 16;
    const __m256i surrogate = _mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xF800)), set16(0xD800));
    if (!_mm256_testz_si256(surrogate, surrogate))
    {
        // A high surrogate directly followed by a low one: the first two of
        // its four bytes go in the high unit's lane, the last two in the low
        // unit's. value >> 10 = (high & 0x3FF) + 0x40; the third byte also
        // takes the high unit's two lowest bits (those of value >> 10, as
        // 0x40 leaves them).
        const __m256i next = load32(p + 1);
        const __m256i starts = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xFC00)), set16(0xD800)),
                                                _mm256_cmpeq_epi16(_mm256_and_si256(next, set16(0xFC00)), set16(0xDC00)));
        const __m256i ends = previousUnits(starts);
        if ((bitsOf(starts) >> 30) != 0)
            consumed = 15; // the pair ends in the next block, which takes it whole
        const __m256i top = _mm256_add_epi16(_mm256_and_si256(units, set16(0x3FF)), set16(0x40));
        second = _mm256_blendv_epi8(second, _mm256_or_si256(_mm256_srli_epi16(top, 8), set16(0xF0)), starts);
        third = _mm256_blendv_epi8(
            third, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(top, 2), set16(0x3F)), set16(0x80)), starts);
        second = _mm256_blendv_epi8(
            second,
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(previousUnits(units), set16(0x03)), 4),
                            _mm256_or_si256(_mm256_srli_epi16(_mm256_and_si256(units, set16(0x3FF)), 6), set16(0x80))),
            ends);
        notThree = _mm256_or_si256(notThree, _mm256_or_si256(starts, ends));
    }
    // Two bits a unit, in order: two bytes or more, three bytes.
    const std::uint32_t key = (~bitsOf(isAscii) & 0x55555555u) | (~bitsOf(notThree) & 0xAAAAAAAAu);
    const unsigned k0 = key & 0xFF, k1 = (key >> 8) & 0xFF, k2 = (key >> 16) & 0xFF, k3 = key >> 24;
    const __m256i a = _mm256_or_si256(first, _mm256_slli_epi16(second, 8));
    // 32-bit lanes of units 0..3 and 8..11, then 4..7 and 12..15.
    const __m256i words0 = _mm256_unpacklo_epi16(a, third);
    const __m256i words1 = _mm256_unpackhi_epi16(a, third);
    const __m256i packed0 = _mm256_shuffle_epi8(words0, shufflesOf(oneToThreeBytes, k0, k2));
    const __m256i packed1 = _mm256_shuffle_epi8(words1, shufflesOf(oneToThreeBytes, k1, k3));
    store16(w, _mm256_castsi256_si128(packed0));
    w += 4 + count(k0);
    store16(w, _mm256_castsi256_si128(packed1));
    w += 4 + count(k1);
    store16(w, _mm256_extracti128_si256(packed0, 1));
    w += 4 + count(k2);
    store16(w, _mm256_extracti128_si256(packed1, 1));
    w += 4 + count(k3);
    // A high unit left to the next block was written as the first two bytes
    // of its pair, last; they are written again there.
    if (consumed == 15)
        w -= 2;
    return consumed;
}

GMPI_AVX2 GMPI_UTF8_INLINE size_t encodeStep(const char16_t* p, Byte*& w)
{
    const __m256i units = load32(p);
    if (_mm256_testz_si256(units, set16(0xFF80)))
    {
        // The pack works within 128-bit halves.
        store16(w, _mm_packus_epi16(_mm256_castsi256_si128(units), _mm256_extracti128_si256(units, 1)));
        w += 16;
        return 16;
    }
    return encodeBlock(p, units, w);
}

// The units a step reads, and the room it needs (three bytes each).
constexpr size_t encodeReach = 18;

GMPI_AVX2 size_t encode(const char16_t* p, const char16_t* const end, Byte* const out)
{
    Byte* w = out;
    while (static_cast<size_t>(end - p) >= encodeReach)
    {
        const __m256i a = load32(p);
        if (!_mm256_testz_si256(a, set16(0xFF80)))
        {
            p += encodeBlock(p, a, w);
            continue;
        }
        if (end - p >= 32)
        {
            // Long ASCII runs 32 units a step; the pack works within 128-bit
            // halves, the permute puts them in order.
            const __m256i b = load32(p + 16);
            if (_mm256_testz_si256(b, set16(0xFF80)))
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(w),
                                    _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
                p += 32;
                w += 32;
                continue;
            }
        }
        store16(w, _mm_packus_epi16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)));
        p += 16;
        w += 16;
    }
    if (p == end)
        return static_cast<size_t>(w - out);

    // The last units, from a copy followed by zeros, as in decode: each zero
    // is one byte at the end; a high surrogate last in the text meets a zero
    // and is encoded on its own.
    const auto left = static_cast<size_t>(end - p);
    alignas(32) char16_t padded[3 * encodeReach] = {};
    std::memcpy(padded, p, left * sizeof(char16_t));
    Byte bytes[9 * encodeReach];
    Byte* b = bytes;
    const char16_t* q = padded;
    while (q < padded + left)
        q += encodeStep(q, b);
    const size_t made = static_cast<size_t>(b - bytes) - static_cast<size_t>(q - (padded + left));
    std::memcpy(w, bytes, made);
    return static_cast<size_t>(w - out) + made;
}

GMPI_AVX2 size_t byteCount(const char16_t* p, const char16_t* const end)
{
    // One byte per unit, one more from 0x80, one more from 0x800, two fewer
    // for each surrogate pair (four bytes for two units, not six). Mask bits
    // come in pairs, one pair a unit.
    size_t bytes = static_cast<size_t>(end - p);
    const __m256i zero = _mm256_setzero_si256();
    while (end - p >= 17)
    {
        const __m256i units = load32(p);
        const std::uint32_t twoPlus = ~bitsOf(_mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xFF80)), zero));
        const std::uint32_t threePlus = ~bitsOf(_mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xF800)), zero));
        bytes += (count(twoPlus) + count(threePlus)) / 2;
        const __m256i high = _mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xFC00)), set16(0xD800));
        if (!_mm256_testz_si256(high, high))
        {
            const __m256i next = load32(p + 1);
            const __m256i pairs = _mm256_and_si256(high, _mm256_cmpeq_epi16(_mm256_and_si256(next, set16(0xFC00)), set16(0xDC00)));
            bytes -= count(bitsOf(pairs));
        }
        p += 16;
    }
    return bytes - static_cast<size_t>(end - p) + byteCountOf(p, end);
}
} // namespace

extern const Utf8Kernel avx2Kernel = {"avx2", avx2Sets, decode, encode, unitCount, byteCount};
} // namespace gmpi_sdk::utf8_detail
#endif
