// The AVX-512 kernel (F, BW, VL, VBMI, VBMI2): 64 bytes or 32 units a step.
//
// UTF-8 to wide: a block of 64 bytes is classified on bit masks (ASCII,
// continuation, two-, three- and four-byte leads), its structure checked at
// once (every continuation byte claimed by exactly one lead, no byte that
// leads nothing), every position decoded as if a sequence started there in
// 16-bit lanes, the value and overlong checks made on all lanes together, and
// the units of the positions where sequences start (and the low surrogate of
// a four-byte sequence, at its second byte) compressed together with
// vpcompressw. A sequence cut by the end of the block is left to the next
// block. A block with any fault goes to the rules one sequence at a time,
// which report it exactly as every other kernel does.
//
// Wide to UTF-8: a block of 32 units that are all ASCII is narrowed at once;
// all below 0x800 (Latin text) are written as two bytes each and the second
// byte of ASCII units dropped with vpcompressb; otherwise each unit is written
// as four bytes in a 32-bit lane (a surrogate pair as one four-byte sequence
// in the lane of its high unit) and the unused bytes dropped with vpcompressb.
//
// The last bytes or units of a text go through the same blocks with masked
// loads and stores, which touch nothing outside the text and its room.

#include <cstdint>

#include <mpsdk/utf8/Utf8Kernel.h>
#include <mpsdk/utf8/Utf8Rules.h>

#if GMPI_UTF8_X86_64
namespace gmpi_sdk::utf8_detail
{
namespace
{
using std::size_t;

// This kernel's instruction sets: its functions' target and its processor
// check. The AVX-512 kernel also needs byte and word compression (VBMI2).
#define GMPI_UTF8_AVX512_SETS "avx2,bmi,bmi2,popcnt,lzcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2"
#define GMPI_AVX512 GMPI_UTF8_TARGET(GMPI_UTF8_AVX512_SETS)
// A set the processor check does not know stops the build here.
constexpr InstructionSets avx512Sets = instructionSetsOf(GMPI_UTF8_AVX512_SETS);

GMPI_AVX512 inline uint64_t lowBits64(size_t n)
{
    return _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(n > 64 ? 64 : n));
}

GMPI_AVX512 inline uint32_t lowBits32(size_t n)
{
    return _bzhi_u32(~uint32_t{0}, static_cast<unsigned>(n > 32 ? 32 : n));
}

GMPI_AVX512 inline unsigned count(uint64_t bits)
{
    return static_cast<unsigned>(_mm_popcnt_u64(bits));
}

GMPI_AVX512 inline __m512i set16(unsigned value)
{
    return _mm512_set1_epi16(static_cast<short>(value));
}

GMPI_AVX512 inline __m512i set32(unsigned value)
{
    return _mm512_set1_epi32(static_cast<int>(value));
}

GMPI_AVX512 inline __m512i widenLow(__m512i bytes)
{
    return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes));
}

GMPI_AVX512 inline __m512i widenHigh(__m512i bytes)
{
    return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1));
}

// ---------------------------------------------------------------------------
// UTF-8 to wide.
// ---------------------------------------------------------------------------

// The 32 units of positions [0, 32) or [32, 64) of a block, each decoded as if
// a sequence of its class started there (secondOf4: the second bytes of
// four-byte sequences, which carry the low surrogate). x0, x1, x2: the bytes
// at each position and the two after it, as 16-bit lanes. Sets `bad` where a
// three-byte value is overlong or a four-byte value lies outside
// 0x10000..0x10FFFF (among the lanes of `checked`). A block skips the work
// of the lengths it does not hold, without a branch that depends on the half.
// Two, Three, Four: whether the block holds sequences of that length.
template <bool Two, bool Three, bool Four>
GMPI_AVX512 inline __m512i decodeLanes(__m512i x0, __m512i x1, __m512i x2, __mmask32 lead2, __mmask32 lead3,
                                       __mmask32 lead4, __mmask32 secondOf4, __mmask32 checked, __mmask32& bad)
{
    const __m512i low6 = set16(0x3F);
    const __m512i tail1 = _mm512_and_si512(x1, low6);
    const __m512i tail2 = _mm512_and_si512(x2, low6);
    __m512i units = x0;
    if (Two)
    {
        const __m512i two = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x0, set16(0x1F)), 6), tail1);
        units = _mm512_mask_mov_epi16(x0, lead2, two);
    }
    if (Three)
    {
        // Three bytes: the lead's low four bits land in the top of the lane.
        const __m512i three =
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(x0, 12), _mm512_slli_epi16(tail1, 6)), tail2);
        units = _mm512_mask_mov_epi16(units, lead3, three);
        bad |= _mm512_mask_cmplt_epu16_mask(lead3 & checked, three, set16(0x800));
    }
    if (!Four)
        return units;

    // Four bytes: the value shifted right by 10 must lie in 0x40..0x43F; the
    // high surrogate is 0xD800 + that - 0x40. The low surrogate sits in the
    // lane of the second byte, whose next two bytes are the sequence's last.
    const __m512i top = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x0, set16(0x07)), 8), _mm512_slli_epi16(tail1, 2)),
        _mm512_srli_epi16(tail2, 4));
    bad |= _mm512_mask_cmpge_epu16_mask(lead4 & checked, _mm512_sub_epi16(top, set16(0x40)), set16(0x400));
    units = _mm512_mask_mov_epi16(units, lead4, _mm512_add_epi16(top, set16(0xD7C0)));
    const __m512i lowSurrogate =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x1, set16(0x0F)), 6), tail2), set16(0xDC00));
    return _mm512_mask_mov_epi16(units, secondOf4, lowSurrogate);
}

// Both halves of a block through decodeLanes.
template <bool Two, bool Three, bool Four>
GMPI_AVX512 inline void decodeHalves(__m512i bytes, __m512i next1, __m512i next2, uint64_t lead2, uint64_t lead3,
                                     uint64_t lead4, uint64_t secondOf4, uint64_t taken, __mmask32& bad, __m512i& low,
                                     __m512i& high)
{
    low = decodeLanes<Two, Three, Four>(widenLow(bytes), widenLow(next1), widenLow(next2), static_cast<__mmask32>(lead2),
                              static_cast<__mmask32>(lead3), static_cast<__mmask32>(lead4),
                              static_cast<__mmask32>(secondOf4), static_cast<__mmask32>(taken), bad);
    high = decodeLanes<Two, Three, Four>(widenHigh(bytes), widenHigh(next1), widenHigh(next2), static_cast<__mmask32>(lead2 >> 32),
                               static_cast<__mmask32>(lead3 >> 32), static_cast<__mmask32>(lead4 >> 32),
                               static_cast<__mmask32>(secondOf4 >> 32), static_cast<__mmask32>(taken >> 32), bad);
}

// The units of the lanes in keep (the low half's 32, then the high half's),
// packed, at w. Full: at least 64 bytes of text remain after the block's
// start, so whole registers may be written (never past the room: at most
// one unit per byte consumed so far).
template <bool Full>
GMPI_AVX512 inline void storeUnits(__m512i low, __m512i high, uint64_t keep, char16_t*& w)
{
    const auto keepLow = static_cast<__mmask32>(keep);
    const auto keepHigh = static_cast<__mmask32>(keep >> 32);
    const __m512i packedLow = _mm512_maskz_compress_epi16(keepLow, low);
    const __m512i packedHigh = _mm512_maskz_compress_epi16(keepHigh, high);
    const unsigned lowCount = count(keepLow);
    const unsigned highCount = count(keepHigh);
    if (Full)
    {
        _mm512_storeu_si512(w, packedLow);
        _mm512_storeu_si512(w + lowCount, packedHigh);
    }
    else
    {
        _mm512_mask_storeu_epi16(w, lowBits32(lowCount), packedLow);
        _mm512_mask_storeu_epi16(w + lowCount, lowBits32(highCount), packedHigh);
    }
    w += lowCount + highCount;
}

// ASCII or two-byte sequences at every position of a half block.
GMPI_AVX512 inline __m512i decodeTwoByteLanes(__m512i x0, __m512i x1, __mmask32 lead)
{
    const __m512i two = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x0, set16(0x1F)), 6),
                                        _mm512_and_si512(x1, set16(0x3F)));
    return _mm512_mask_mov_epi16(x0, lead, two);
}

// Decodes the block at in, of which `available` bytes (at least 1) are the
// text's; Full: at least 66 are, so whole registers are loaded and stored.
// Answers the bytes consumed (every sequence that starts in the first 64
// bytes and ends among them), or 0 when the block holds a fault or a
// sequence cut by the end of the text, for the rules to report.
template <bool Full>
GMPI_AVX512 inline size_t decodeBlock(const Byte* in, size_t available, char16_t*& w)
{
    const size_t window = Full ? 64 : (available < 64 ? available : 64);
    const uint64_t inWindow = Full ? ~uint64_t{0} : lowBits64(window);
    __m512i bytes, next1, next2;
    if (Full)
    {
        bytes = _mm512_loadu_si512(in);
        next1 = _mm512_loadu_si512(in + 1);
        next2 = _mm512_loadu_si512(in + 2);
    }
    else
    {
        // Bytes past the text read as zero (ASCII) and are never kept.
        bytes = _mm512_maskz_loadu_epi8(lowBits64(available), in);
        next1 = _mm512_maskz_loadu_epi8(lowBits64(available - 1), in + 1);
        next2 = _mm512_maskz_loadu_epi8(lowBits64(available > 2 ? available - 2 : 0), in + 2);
    }

    // Classes. A byte below 0xC0 as a signed number below -64 is 0x80..0xBF.
    const uint64_t nonAscii = _mm512_movepi8_mask(bytes);
    const uint64_t continuation = _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(-64));
    const uint64_t lead = nonAscii & ~continuation; // C0..FF
    // C0 and C1 lead overlong forms only.
    const uint64_t overlongLead = _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(static_cast<char>(0xFE))),
                                                         _mm512_set1_epi8(static_cast<char>(0xC0)));
    const uint64_t fromE0 = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xE0)));
    if ((fromE0 & inWindow) == 0)
    {
        // Latin text: ASCII and two-byte sequences only, with less to check.
        if ((overlongLead | ((lead << 1) ^ continuation)) & inWindow)
            return 0;
        const size_t consumed = Full ? 64 - (in[63] >= 0xC0) : window - ((lead >> (window - 1)) & 1);
        if (consumed == 0)
            return 0;
        const uint64_t taken = lowBits64(consumed);
        const __m512i low = decodeTwoByteLanes(widenLow(bytes), widenLow(next1), static_cast<__mmask32>(lead));
        const __m512i high = decodeTwoByteLanes(widenHigh(bytes), widenHigh(next1), static_cast<__mmask32>(lead >> 32));
        storeUnits<Full>(low, high, ~continuation & taken, w);
        return consumed;
    }
    const uint64_t fromF0 = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xF0)));
    // F5..FF lead values above 0x10FFFF or nothing.
    const uint64_t fromF5 = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xF5)));
    if ((overlongLead | fromF5) & inWindow)
        return 0;
    const uint64_t lead2 = lead & ~fromE0;   // C2..DF
    const uint64_t lead3 = fromE0 & ~fromF0; // E0..EF
    const uint64_t lead4 = fromF0;           // F0..F4
    // The continuation bytes the leads claim must be exactly those there are:
    // none missing, none stray; a lead inside another's sequence is claimed
    // but no continuation byte, so overlaps show too.
    const uint64_t claimed = ((lead2 | lead3 | lead4) << 1) | ((lead3 | lead4) << 2) | (lead4 << 3);
    if (((claimed ^ continuation) & inWindow) != 0)
        return 0;
    // A sequence that runs past the window is left to the next block.
    size_t consumed;
    if (Full)
    {
        // Read from the last three bytes, so the next block's address does not
        // wait for the masks (right whenever the checks above pass): a lead
        // at 63, a lead of three or four bytes at 62, of four bytes at 61.
        const unsigned b61 = in[61], b62 = in[62], b63 = in[63];
        const unsigned continues63 = (b63 & 0xC0) == 0x80;
        const unsigned continues62 = (b62 & 0xC0) == 0x80;
        consumed = 64 - (b63 >= 0xC0) - 2 * (continues63 & (b62 >= 0xE0)) - 3 * (continues63 & continues62 & (b61 >= 0xF0));
    }
    else
    {
        const uint64_t cut = (lead2 & ~(inWindow >> 1)) | (lead3 & ~(inWindow >> 2)) | (lead4 & ~(inWindow >> 3));
        consumed = cut != 0 ? static_cast<size_t>(_tzcnt_u64(cut)) : window;
        if (consumed == 0)
            return 0;
    }
    const uint64_t taken = lowBits64(consumed);

    const uint64_t secondOf4 = lead4 << 1;
    __mmask32 bad = 0;
    __m512i low, high;
    // Blocks without three- or four-byte sequences took the Latin path above.
#define GMPI_UTF8_DECODE_HALVES(two, three, four) \
    decodeHalves<two, three, four>(bytes, next1, next2, lead2, lead3, lead4, secondOf4, taken, bad, low, high)
    if (lead4 == 0)
    {
        if (lead2 == 0)
            GMPI_UTF8_DECODE_HALVES(false, true, false); // CJK text
        else
            GMPI_UTF8_DECODE_HALVES(true, true, false);
    }
    else if (lead3 == 0)
    {
        if (lead2 == 0)
            GMPI_UTF8_DECODE_HALVES(false, false, true); // ASCII and emoji
        else
            GMPI_UTF8_DECODE_HALVES(true, false, true);
    }
    else
    {
        if (lead2 == 0)
            GMPI_UTF8_DECODE_HALVES(false, true, true);
        else
            GMPI_UTF8_DECODE_HALVES(true, true, true);
    }
#undef GMPI_UTF8_DECODE_HALVES
    if (bad != 0)
        return 0;

    // Units where sequences start, and the low surrogate of each four-byte one.
    storeUnits<Full>(low, high, (~continuation | secondOf4) & taken, w);
    return consumed;
}

// From this many input bytes on, the result is larger than the caches near
// the core hold: its ASCII runs are written around the caches (non-temporal
// stores, whole aligned lines, no read of the old contents), as memcpy does
// with large copies.
constexpr size_t streamFrom = size_t{4} << 20;

GMPI_AVX512 size_t decode(const Byte* in, const Byte* const stop, char16_t* const out)
{
    char16_t* w = out;
    const bool stream = static_cast<size_t>(stop - in) >= streamFrom;
    while (stop - in >= 66)
    {
        const __m512i bytes = _mm512_loadu_si512(in);
        if (_mm512_movepi8_mask(bytes) == 0)
        {
            const auto misalignment = reinterpret_cast<uintptr_t>(w) & 63;
            if (stream && misalignment == 0)
            {
                _mm512_stream_si512(reinterpret_cast<__m512i*>(w), widenLow(bytes));
                _mm512_stream_si512(reinterpret_cast<__m512i*>(w + 32), widenHigh(bytes));
                in += 64;
                w += 64;
                continue;
            }
            _mm512_storeu_si512(w, widenLow(bytes));
            _mm512_storeu_si512(w + 32, widenHigh(bytes));
            // Streaming: only up to the next line boundary, where it can begin.
            const size_t step = stream && (misalignment & 1) == 0 ? (64 - misalignment) / 2 : 64;
            in += step;
            w += step;
            continue;
        }
        const size_t consumed = decodeBlock<true>(in, static_cast<size_t>(stop - in), w);
        // A fault: the rules find and report it.
        in = consumed != 0 ? in + consumed : decodeSequences(in, in + 64, stop, w);
    }
    while (in < stop)
    {
        const size_t consumed = decodeBlock<false>(in, static_cast<size_t>(stop - in), w);
        in = consumed != 0 ? in + consumed : decodeSequences(in, stop, stop, w);
    }
    if (stream)
        _mm_sfence(); // the streamed lines in order with what other threads see next
    return static_cast<size_t>(w - out);
}

GMPI_AVX512 size_t unitCount(const Byte* in, const Byte* const stop)
{
    // One unit per byte that is no continuation byte, two per four-byte lead.
    size_t units = 0;
    while (in < stop)
    {
        const size_t available = static_cast<size_t>(stop - in);
        const __m512i bytes = available >= 64 ? _mm512_loadu_si512(in) : _mm512_maskz_loadu_epi8(lowBits64(available), in);
        const uint64_t continuation = _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(-64));
        const uint64_t fourByteLead = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xF0)));
        const size_t taken = available >= 64 ? 64 : available;
        units += taken - count(continuation) + count(fourByteLead);
        in += taken;
    }
    return units;
}

// ---------------------------------------------------------------------------
// Wide to UTF-8.
// ---------------------------------------------------------------------------

// The bytes of 16 units (as 32-bit lanes x, the unit after each in next) in
// the low bytes of their lanes: one, two, three or, for a lane that starts a
// surrogate pair, four; none for a lane that ends one. Writes them packed at
// w and answers how many. `lanes`: the lanes to encode. Pairs: whether the
// block holds surrogates, so a block without skips the pair work, without a
// branch that depends on the half.
template <bool Pairs>
GMPI_AVX512 inline unsigned encodeLanes(__m512i x, __m512i next, __mmask16 twoBytes, __mmask16 threeBytes,
                                        __mmask16 pairStart, __mmask16 lanes, bool exact, Byte* w)
{
    const __m512i low6 = set32(0x3F);
    const __m512i mark = set32(0x80);
    const __m512i last = _mm512_slli_epi32(_mm512_or_si512(_mm512_and_si512(x, low6), mark), 8);
    const __m512i two = _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(x, 6), set32(0xC0)), last);
    const __m512i middle = _mm512_slli_epi32(_mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(x, 6), low6), mark), 8);
    const __m512i three = _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(x, 12), set32(0xE0)),
                                          _mm512_or_si512(middle, _mm512_slli_epi32(last, 8)));
    __m512i word = _mm512_mask_mov_epi32(x, twoBytes, two);
    word = _mm512_mask_mov_epi32(word, threeBytes, three);
    __mmask16 used = lanes;
    if (Pairs)
    {
        // value = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)
        const __m512i v = _mm512_sub_epi32(_mm512_add_epi32(_mm512_slli_epi32(x, 10), next), set32(0x35FDC00));
        const __m512i b0 = _mm512_or_si512(_mm512_srli_epi32(v, 18), set32(0xF0));
        const __m512i b1 = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(v, 12), low6), mark);
        const __m512i b2 = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(v, 6), low6), mark);
        const __m512i b3 = _mm512_or_si512(_mm512_and_si512(v, low6), mark);
        const __m512i four = _mm512_or_si512(_mm512_or_si512(b0, _mm512_slli_epi32(b1, 8)),
                                             _mm512_or_si512(_mm512_slli_epi32(b2, 16), _mm512_slli_epi32(b3, 24)));
        word = _mm512_mask_mov_epi32(word, pairStart, four);
        used &= static_cast<__mmask16>(~(pairStart << 1));
    }
    // Every byte of a lane's sequence is non-zero but an ASCII unit's, which
    // is always kept; the rest of each lane is zero.
    const uint64_t laneBytes = _pdep_u64(used, 0x1111111111111111u) * 0xF;
    const uint64_t keep = (_mm512_test_epi8_mask(word, word) | 0x1111111111111111u) & laneBytes;
    const __m512i packed = _mm512_maskz_compress_epi8(keep, word);
    const unsigned n = count(keep);
    if (exact)
        _mm512_mask_storeu_epi8(w, lowBits64(n), packed);
    else
        _mm512_storeu_si512(w, packed);
    return n;
}

// Both halves of a block through encodeLanes; a pair that starts in the low
// half's last lane ends in the high half's first, which then writes nothing.
template <bool Pairs>
GMPI_AVX512 inline void encodeHalves(__m512i units, __m512i next, __mmask32 twoBytes, __mmask32 threeBytes,
                                     __mmask32 pairStart, __mmask32 encoded, bool exact, Byte*& w)
{
    w += encodeLanes<Pairs>(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(units)),
                            _mm512_cvtepu16_epi32(_mm512_castsi512_si256(next)), static_cast<__mmask16>(twoBytes),
                            static_cast<__mmask16>(threeBytes), static_cast<__mmask16>(pairStart),
                            static_cast<__mmask16>(encoded), exact, w);
    const auto endsPair = static_cast<__mmask16>((pairStart >> 15) & 1u);
    w += encodeLanes<Pairs>(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1)),
                            _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(next, 1)),
                            static_cast<__mmask16>(twoBytes >> 16), static_cast<__mmask16>(threeBytes >> 16),
                            static_cast<__mmask16>(pairStart >> 16),
                            static_cast<__mmask16>((encoded >> 16) & ~endsPair), exact, w);
}

// Lane i - 1 for each lane i (lane 0 takes lane 0).
alignas(64) constexpr uint16_t previousLane[32] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                   15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

// Units below 0x800 as the bytes of their UTF-8, lead byte low, continuation
// byte high; ASCII units (nonAscii clear) as they are.
GMPI_AVX512 inline __m512i latinWords(__m512i units, __mmask32 nonAscii)
{
    const __m512i two = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi16(units, 6), set16(0xC0)),
        _mm512_slli_epi16(_mm512_or_si512(_mm512_and_si512(units, set16(0x3F)), set16(0x80)), 8));
    return _mm512_mask_mov_epi16(units, nonAscii, two);
}

// The bytes of the 16-bit lanes in `lanes`, packed at w: each lane's low byte,
// and its high byte where that is not zero (it never is in a sequence; an
// ASCII unit has none). Full: at least 22 units remain after the block's
// start, so a whole register may be written (at most three bytes per unit
// consumed so far).
template <bool Full>
GMPI_AVX512 inline void storeWords(__m512i words, __mmask32 lanes, Byte*& w)
{
    const uint64_t keep =
        (_mm512_test_epi8_mask(words, words) | 0x5555555555555555u) & (_pdep_u64(lanes, 0x5555555555555555u) * 3);
    const __m512i packed = _mm512_maskz_compress_epi8(keep, words);
    const unsigned n = count(keep);
    if (Full)
        _mm512_storeu_si512(w, packed);
    else
        _mm512_mask_storeu_epi8(w, lowBits64(n), packed);
    w += n;
}

// Encodes the block of at most 32 units at p, of which `available` (at least
// 1) are the text's; Full: at least 40 are, so whole registers are loaded and
// stored. Answers the units consumed: all of the block's, or one fewer when
// its last unit starts a surrogate pair that ends in the next block.
template <bool Full>
GMPI_AVX512 inline size_t encodeBlock(const char16_t* p, size_t available, Byte*& w)
{
    size_t lanes = Full ? 32 : (available < 32 ? available : 32);
    const __mmask32 inBlock = Full ? ~__mmask32{0} : lowBits32(lanes);
    const __m512i units = Full ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi16(inBlock, p);
    const __mmask32 nonAscii = _mm512_test_epi16_mask(units, set16(0xFF80));
    if (nonAscii == 0)
    {
        _mm512_mask_cvtepi16_storeu_epi8(w, inBlock, units);
        w += lanes;
        return lanes;
    }
    const __mmask32 large = _mm512_test_epi16_mask(units, set16(0xF800));
    if (large == 0)
    {
        // Latin text: no unit from 0x800 up.
        storeWords<Full>(latinWords(units, nonAscii), inBlock, w);
        return lanes;
    }

    __mmask32 pairStart = 0;
    __m512i next = _mm512_setzero_si512();
    const __mmask32 surrogates = _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, set16(0xF800)), set16(0xD800)) & inBlock;
    if (surrogates != 0)
    {
        // A high surrogate directly followed by a low one, the next block's
        // first unit included.
        const __mmask32 hasNext = Full ? ~__mmask32{0} : lowBits32(available - 1);
        next = Full ? _mm512_loadu_si512(p + 1) : _mm512_maskz_loadu_epi16(hasNext, p + 1);
        const __mmask32 high = _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, set16(0xFC00)), set16(0xD800));
        const __mmask32 lowNext = _mm512_cmpeq_epi16_mask(_mm512_and_si512(next, set16(0xFC00)), set16(0xDC00));
        pairStart = high & lowNext & hasNext & inBlock;
        if ((pairStart >> (lanes - 1)) & 1)
        {
            // The pair ends in the next block: leave its high unit to that block.
            --lanes;
            pairStart &= lowBits32(lanes);
        }
    }
    const __mmask32 encoded = lowBits32(lanes);
    const auto pairEnd = static_cast<__mmask32>(pairStart << 1);
    if ((large & ~(pairStart | pairEnd) & encoded) == 0)
    {
        // Every unit takes one or two bytes, or is half of a pair, whose four
        // bytes take the two lanes of its units (emoji between Latin text).
        // value = 0x10000 + ((high & 0x3FF) << 10) + (low & 0x3FF); its top
        // eleven bits are (high & 0x3FF) + 0x40.
        const __m512i top = _mm512_add_epi16(_mm512_and_si512(units, set16(0x3FF)), set16(0x40));
        const __m512i first = _mm512_or_si512(
            _mm512_or_si512(_mm512_srli_epi16(top, 8), set16(0xF0)),
            _mm512_slli_epi16(_mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(top, 2), set16(0x3F)), set16(0x80)), 8));
        const __m512i previous = _mm512_permutexvar_epi16(_mm512_load_si512(previousLane), units);
        const __m512i second = _mm512_or_si512(
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(previous, set16(0x03)), 4),
                                            _mm512_srli_epi16(_mm512_and_si512(units, set16(0x3FF)), 6)),
                            set16(0x80)),
            _mm512_slli_epi16(_mm512_or_si512(_mm512_and_si512(units, set16(0x3F)), set16(0x80)), 8));
        __m512i words = _mm512_mask_mov_epi16(latinWords(units, nonAscii), pairStart, first);
        words = _mm512_mask_mov_epi16(words, pairEnd, second);
        storeWords<Full>(words, encoded, w);
        return lanes;
    }

    const __mmask32 threeBytes = large;
    const __mmask32 twoBytes = nonAscii & ~large;
    if (surrogates != 0)
        encodeHalves<true>(units, next, twoBytes, threeBytes, pairStart, encoded, !Full, w);
    else
        encodeHalves<false>(units, next, twoBytes, threeBytes, pairStart, encoded, !Full, w);
    return lanes;
}

GMPI_AVX512 size_t encode(const char16_t* p, const char16_t* const end, Byte* const out)
{
    Byte* w = out;
    while (end - p >= 40)
    {
        const __m512i units = _mm512_loadu_si512(p);
        if (_mm512_test_epi16_mask(units, set16(0xFF80)) == 0)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm512_cvtepi16_epi8(units));
            p += 32;
            w += 32;
            continue;
        }
        p += encodeBlock<true>(p, static_cast<size_t>(end - p), w);
    }
    while (p < end)
        p += encodeBlock<false>(p, static_cast<size_t>(end - p), w);
    return static_cast<size_t>(w - out);
}

GMPI_AVX512 size_t byteCount(const char16_t* p, const char16_t* const end)
{
    // One byte per unit, one more from 0x80, one more from 0x800, two fewer
    // for each surrogate pair (four bytes for two units, not six).
    size_t bytes = 0;
    while (p < end)
    {
        const size_t available = static_cast<size_t>(end - p);
        const size_t lanes = available < 32 ? available : 32;
        const __mmask32 inBlock = lowBits32(lanes);
        const __m512i units = _mm512_maskz_loadu_epi16(inBlock, p);
        const __mmask32 twoPlus = _mm512_test_epi16_mask(units, set16(0xFF80));
        const __mmask32 threePlus = _mm512_test_epi16_mask(units, set16(0xF800));
        bytes += lanes + count(twoPlus) + count(threePlus);
        const __mmask32 high = _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, set16(0xFC00)), set16(0xD800)) & inBlock;
        if (high != 0)
        {
            const __mmask32 hasNext = lowBits32(available - 1);
            const __m512i next = _mm512_maskz_loadu_epi16(hasNext, p + 1);
            const __mmask32 lowNext = _mm512_cmpeq_epi16_mask(_mm512_and_si512(next, set16(0xFC00)), set16(0xDC00));
            bytes -= 2 * count(high & lowNext & hasNext);
        }
        p += lanes;
    }
    return bytes;
}
} // namespace

extern const Utf8Kernel avx512Kernel = {"avx512", avx512Sets, decode, encode, unitCount, byteCount};
} // namespace gmpi_sdk::utf8_detail
#endif
