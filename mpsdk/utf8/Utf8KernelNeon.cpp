// The NEON kernel, for 64-bit ARM: ASCII runs 16 bytes (units) at a time; a
// block of 16 bytes (or 8 units) of text without four-byte sequences
// converted without a branch that depends on the text, every position
// decoded (encoded) as if a sequence started there and all checks made on bit
// masks at once; anything a block does not take whole goes to the rules of
// Utf8Rules.h one sequence at a time, which report the fault. Every 64-bit ARM
// processor has NEON, so this kernel needs no question to the processor.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Utf8Kernel.h"
#include "Utf8Rules.h"

#if GMPI_UTF8_NEON
#include <arm_neon.h>

namespace gmpi_sdk::utf8_detail
{
namespace
{
using std::size_t;

// The blocks below write each result through a word of memory.
static_assert(std::endian::native == std::endian::little, "the NEON kernel is written for little-endian ARM");

// One bit per byte lane of a mask (lanes all ones or all zeros), lane 0 in bit 0.
inline unsigned bitsOf(uint8x16_t mask)
{
    static const uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighted = vandq_u8(mask, vld1q_u8(weights));
    return vaddv_u8(vget_low_u8(weighted)) | (unsigned(vaddv_u8(vget_high_u8(weighted))) << 8);
}

inline bool allAscii(uint8x16_t bytes)
{
    return vmaxvq_u8(bytes) < 0x80;
}

inline void widen16(uint8x16_t bytes, char16_t* out)
{
    vst1q_u16(reinterpret_cast<uint16_t*>(out), vmovl_u8(vget_low_u8(bytes)));
    vst1q_u16(reinterpret_cast<uint16_t*>(out + 8), vmovl_high_u8(bytes));
}

// Decodes the 16 bytes at in, and the end of a sequence that starts among
// them, when they hold only one- to three-byte sequences; answers the bytes
// consumed (16 to 18), or 0 to leave the block to the one-at-a-time path.
// Needs 18 readable bytes at in; writes at most 16 units.
size_t decodeBlock(const Byte* in, uint8x16_t bytes, char16_t*& w)
{
    const uint8x16_t isAscii = vcltq_u8(bytes, vdupq_n_u8(0x80));
    const uint8x16_t isContinuationByte = vceqq_u8(vandq_u8(bytes, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
    const uint8x16_t isLead2 = vandq_u8(vcgeq_u8(bytes, vdupq_n_u8(0xC2)), vcleq_u8(bytes, vdupq_n_u8(0xDF)));
    const uint8x16_t isLead3 = vceqq_u8(vandq_u8(bytes, vdupq_n_u8(0xF0)), vdupq_n_u8(0xE0));
    const unsigned continuation = bitsOf(isContinuationByte);
    const unsigned lead2 = bitsOf(isLead2);
    const unsigned lead3 = bitsOf(isLead3);
    if ((bitsOf(isAscii) | continuation | lead2 | lead3) != 0xFFFF)
        return 0; // C0, C1 or F0..FF: four bytes, or a fault

    // The continuation bytes the leads claim must be exactly the continuation
    // bytes there are; the two bytes after the block count where a sequence
    // reaches into them.
    const unsigned claimed = (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
    const unsigned after = (isContinuation(in[16]) ? 1u << 16 : 0u) | (isContinuation(in[17]) ? 1u << 17 : 0u);
    if ((claimed & 0xFFFF) != continuation || (claimed & ~after & 0x30000u) != 0)
        return 0;

    const uint8x16_t next1 = vld1q_u8(in + 1);
    const uint8x16_t next2 = vld1q_u8(in + 2);
    alignas(16) uint16_t units[16];
    uint16x8_t overlong = vdupq_n_u16(0);
    const auto unitsOf = [&](uint16x8_t b0, uint16x8_t b1, uint16x8_t b2, uint16x8_t lead2Mask, uint16x8_t lead3Mask,
                             uint16_t* out) {
        const uint16x8_t low6 = vdupq_n_u16(0x3F);
        const uint16x8_t tail1 = vandq_u16(b1, low6);
        const uint16x8_t two = vorrq_u16(vshlq_n_u16(vandq_u16(b0, vdupq_n_u16(0x1F)), 6), tail1);
        const uint16x8_t three =
            vorrq_u16(vorrq_u16(vshlq_n_u16(b0, 12), vshlq_n_u16(tail1, 6)), vandq_u16(b2, low6));
        // A three-byte value below 0x800 is overlong.
        overlong = vorrq_u16(overlong, vandq_u16(lead3Mask, vcltq_u16(three, vdupq_n_u16(0x800))));
        vst1q_u16(out, vbslq_u16(lead3Mask, three, vbslq_u16(lead2Mask, two, b0)));
    };
    const auto wideMask = [](uint8x8_t mask) { return vreinterpretq_u16_s16(vmovl_s8(vreinterpret_s8_u8(mask))); };
    unitsOf(vmovl_u8(vget_low_u8(bytes)), vmovl_u8(vget_low_u8(next1)), vmovl_u8(vget_low_u8(next2)),
            wideMask(vget_low_u8(isLead2)), wideMask(vget_low_u8(isLead3)), units);
    unitsOf(vmovl_high_u8(bytes), vmovl_high_u8(next1), vmovl_high_u8(next2), wideMask(vget_high_u8(isLead2)),
            wideMask(vget_high_u8(isLead3)), units + 8);
    if (vmaxvq_u16(overlong) != 0)
        return 0;

    // Each position that starts a sequence keeps its unit.
    const unsigned keep = ~continuation & 0xFFFF;
    char16_t* out = w;
    for (int i = 0; i < 16; ++i)
    {
        *out = units[i];
        out += (keep >> i) & 1u;
    }
    w = out;
    return 16 + ((claimed >> 16) & 1u) + ((claimed >> 17) & 1u);
}

std::size_t decode(const Byte* in, const Byte* const stop, char16_t* const out)
{
    char16_t* w = out;
    while (stop - in >= 18)
    {
        const uint8x16_t bytes = vld1q_u8(in);
        if (allAscii(bytes))
        {
            widen16(bytes, w);
            in += 16;
            w += 16;
            continue;
        }
        if (*in < 0x80)
        {
            // The ASCII before the first other byte; the units written past
            // it are overwritten next.
            widen16(bytes, w);
            const auto run = static_cast<size_t>(std::countr_one(bitsOf(vcltq_u8(bytes, vdupq_n_u8(0x80)))));
            in += run;
            w += run;
            continue;
        }
        const size_t consumed = decodeBlock(in, bytes, w);
        if (consumed != 0)
        {
            in += consumed;
            continue;
        }
        do
            in = decodeSequence(in, stop, w);
        while (in < stop && *in >= 0x80);
    }
    decodeSequences(in, stop, stop, w);
    return static_cast<size_t>(w - out);
}

// Encodes 8 units when none is a surrogate; answers false to leave them to
// the one-at-a-time path. Needs 9 units at the block (each unit's bytes are
// written as four, so the last may reach one byte past its own).
bool encodeBlock(uint16x8_t units, Byte*& w)
{
    if (vmaxvq_u16(vceqq_u16(vandq_u16(units, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800))) != 0)
        return false;
    alignas(16) uint32_t words[8];
    alignas(16) uint32_t lengths[8];
    const auto encode = [&](uint32x4_t x, int at) {
        const uint32x4_t low6 = vdupq_n_u32(0x3F);
        const uint32x4_t mark = vdupq_n_u32(0x80);
        const uint32x4_t last = vshlq_n_u32(vorrq_u32(vandq_u32(x, low6), mark), 8);
        const uint32x4_t two = vorrq_u32(vorrq_u32(vshrq_n_u32(x, 6), vdupq_n_u32(0xC0)), last);
        const uint32x4_t middle = vshlq_n_u32(vorrq_u32(vandq_u32(vshrq_n_u32(x, 6), low6), mark), 8);
        const uint32x4_t three = vorrq_u32(vorrq_u32(vshrq_n_u32(x, 12), vdupq_n_u32(0xE0)),
                                           vorrq_u32(middle, vshlq_n_u32(last, 8)));
        const uint32x4_t twoOrMore = vcgtq_u32(x, vdupq_n_u32(0x7F));
        const uint32x4_t threeBytes = vcgtq_u32(x, vdupq_n_u32(0x7FF));
        vst1q_u32(words + at, vbslq_u32(threeBytes, three, vbslq_u32(twoOrMore, two, x)));
        // 1, plus 1 for each of the two masks (all ones, that is -1) set.
        vst1q_u32(lengths + at, vsubq_u32(vsubq_u32(vdupq_n_u32(1), twoOrMore), threeBytes));
    };
    encode(vmovl_u16(vget_low_u16(units)), 0);
    encode(vmovl_high_u16(units), 4);
    putEncodedWords(words, lengths, 8, w);
    return true;
}

std::size_t encode(const char16_t* p, const char16_t* const end, Byte* const start)
{
    Byte* w = start;
    while (end - p >= 9)
    {
        const uint16x8_t units = vld1q_u16(reinterpret_cast<const uint16_t*>(p));
        if (vmaxvq_u16(units) < 0x80)
        {
            vst1_u8(w, vmovn_u16(units));
            p += 8;
            w += 8;
            continue;
        }
        if (encodeBlock(units, w))
        {
            p += 8;
            continue;
        }
        // A surrogate among them: these units one at a time (a pair may end
        // one past them).
        p = encodeUnits(p, p + 8, end, w);
    }
    encodeUnits(p, end, end, w);
    return static_cast<size_t>(w - start);
}

// The units that valid UTF-8 in [in, stop) decodes to: one per byte that is
// not a continuation byte, plus one more per four-byte lead. For bad input
// only an estimate; the conversion itself finds the fault.
std::size_t unitCount(const Byte* p, const Byte* const stop)
{
    size_t units = static_cast<size_t>(stop - p);
    while (stop - p >= 16)
    {
        // Byte counters hold at most 255 each: add them up every 255 blocks.
        uint8x16_t continuations = vdupq_n_u8(0);
        uint8x16_t fourByteLeads = vdupq_n_u8(0);
        const std::ptrdiff_t blocks = std::min<std::ptrdiff_t>((stop - p) / 16, 255);
        for (std::ptrdiff_t i = 0; i < blocks; ++i, p += 16)
        {
            const uint8x16_t v = vld1q_u8(p);
            continuations = vsubq_u8(continuations, vceqq_u8(vandq_u8(v, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80)));
            fourByteLeads = vsubq_u8(fourByteLeads, vcgeq_u8(v, vdupq_n_u8(0xF0)));
        }
        units -= vaddlvq_u8(continuations);
        units += vaddlvq_u8(fourByteLeads);
    }
    // The tail's bytes are counted once in units already; the reference
    // count of the tail replaces that.
    return units - static_cast<size_t>(stop - p) + unitCountOf(p, stop);
}

std::size_t byteCount(const char16_t* p, const char16_t* const stop)
{
    size_t bytes = static_cast<size_t>(stop - p);
    while (stop - p >= 8)
    {
        // 16-bit counters grow by at most 2 a block: add them up every 8192.
        uint16x8_t extra = vdupq_n_u16(0);
        const std::ptrdiff_t blocks = std::min<std::ptrdiff_t>((stop - p) / 8, 8192);
        for (std::ptrdiff_t i = 0; i < blocks; ++i, p += 8)
        {
            const uint16x8_t v = vld1q_u16(reinterpret_cast<const uint16_t*>(p));
            extra = vsubq_u16(extra, vcgtq_u16(v, vdupq_n_u16(0x7F)));
            extra = vsubq_u16(extra, vcgtq_u16(v, vdupq_n_u16(0x7FF)));
            if (vmaxvq_u16(vceqq_u16(vandq_u16(v, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800))) != 0)
            {
                // A high surrogate followed by a low one makes four bytes, not
                // six, also across the end of the block.
                for (int k = 0; k < 8; ++k)
                    if (isHighSurrogate(p[k]) && p + k + 1 < stop && isLowSurrogate(p[k + 1]))
                        bytes -= 2;
            }
        }
        bytes += vaddlvq_u16(extra);
    }
    // As above: the reference count of the tail in place of its one byte a unit.
    return bytes - static_cast<size_t>(stop - p) + byteCountOf(p, stop);
}
} // namespace

extern const Utf8Kernel neonKernel = {"neon", 0, decode, encode, unitCount, byteCount};
} // namespace gmpi_sdk::utf8_detail
#endif
