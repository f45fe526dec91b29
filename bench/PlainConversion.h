/*
 * Two stateless loops decode each character to a code point and re-encode it, returning the count
 * of units or bytes written. Neither checks the output's size nor adds a terminator, so the caller
 * must provide worst-case room and use the returned count.
 */
#pragma once

// The reference the benchmarks hold the conversions against: the
// straightforward loops, one byte or unit at a time, with the same rules and
// the same failure, writing into memory the caller provides (one unit per
// input byte; three bytes per input unit).

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace bench
{

// One unit per byte is enough, since even a four-byte sequence yields only two units. On a throw,
// units already written stay in the buffer.
inline size_t plainUtf8ToWide(const char* begin, const char* end, char16_t* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(begin);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    char16_t* write = out;
    while (in < stop)
    {
        const unsigned char lead = *in;
        if (lead < 0x80)
        {
            *write++ = lead;
            ++in;
            continue;
        }
        int length;
        uint32_t value, smallest;
        if (lead < 0xC0)
            throw std::range_error("bad conversion");
        else if (lead < 0xE0)
            length = 2, value = lead & 0x1Fu, smallest = 0x80;
        else if (lead < 0xF0)
            length = 3, value = lead & 0x0Fu, smallest = 0x800;
        else if (lead < 0xF8)
            length = 4, value = lead & 0x07u, smallest = 0x10000;
        else
            throw std::range_error("bad conversion");
        // Must come before the loop below, which would otherwise read past the end of a cut-off
        // sequence.
        if (stop - in < length)
            throw std::range_error("bad conversion");
        for (int i = 1; i < length; ++i)
        {
            if ((in[i] & 0xC0) != 0x80)
                throw std::range_error("bad conversion");
            // E2 82 AC: 2, then 0x82, then 0x20AC.
            value = (value << 6) | (in[i] & 0x3Fu);
        }
        // Rejects overlong forms, such as C0 80 giving 0, and leads F5 to F7, whose values exceed
        // the limit. Surrogate values pass and become single units.
        if (value < smallest || value > 0x10FFFF)
            throw std::range_error("bad conversion");
        in += length;
        if (value < 0x10000)
        {
            *write++ = static_cast<char16_t>(value);
        }
        else
        {
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            value -= 0x10000;
            *write++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *write++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
    }
    return static_cast<size_t>(write - out);
}

// Does not throw: an unpaired surrogate falls to the last branch and takes three bytes. A valid
// pair takes four bytes for two units, within the three-per-unit bound.
inline size_t plainWideToUtf8(const char16_t* begin, const char16_t* end, char* out)
{
    auto* write = reinterpret_cast<unsigned char*>(out);
    for (const char16_t* p = begin; p < end; ++p)
    {
        const char16_t u = *p;
        if (u < 0x80)
        {
            *write++ = static_cast<unsigned char>(u);
        }
        else if (u < 0x800)
        {
            *write++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *write++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
        else if (u >= 0xD800 && u <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            // D83D DE00: 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const uint32_t value = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            *write++ = static_cast<unsigned char>(0xF0 | (value >> 18));
            *write++ = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
            *write++ = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
            *write++ = static_cast<unsigned char>(0x80 | (value & 0x3F));
            // Skips the low surrogate; the loop's own step covers only the high one.
            ++p;
        }
        else
        {
            *write++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *write++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *write++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    return static_cast<size_t>(write - reinterpret_cast<unsigned char*>(out));
}

} // namespace bench
