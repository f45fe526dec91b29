#pragma once

// The decoding and encoding rules of the UTF-8 conversions, one sequence and
// one unit at a time: the reference every kernel applies. The kernels move
// whole blocks at once where the text allows it and hand everything else
// (and every fault) to these functions, so the result and the failure are
// the same whichever kernel runs.
//
// Internal to the framework.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace gmpi_sdk::utf8_detail
{
[[noreturn]] inline void badConversion()
{
    throw std::range_error("bad conversion");
}

inline bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

inline bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One multi-byte sequence (its lead is at least 0x80) as one unit or a
// surrogate pair, written at w; answers where the next sequence starts.
// Strict: 0x80..0xBF, 0xC0, 0xC1 and 0xF5..0xFF lead nothing; every further
// byte is 0x80..0xBF; no sequence runs past stop; no overlong form; nothing
// above 0x10FFFF. Three-byte sequences for surrogate values are accepted.
inline const unsigned char* decodeSequence(const unsigned char* in, const unsigned char* const stop, char16_t*& w)
{
    const unsigned lead = in[0];
    const std::ptrdiff_t left = stop - in;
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

// One unit of at least 0x80 (or a surrogate pair) as bytes written at w;
// answers the next unit. A high surrogate directly followed by a low one is
// one four-byte sequence; every other unit, a lone surrogate included, is
// encoded on its own.
inline const char16_t* encodeUnit(const char16_t* p, const char16_t* const stop, unsigned char*& w)
{
    const unsigned u = *p;
    if (u < 0x800)
    {
        w[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
        w[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        w += 2;
        return p + 1;
    }
    if (isHighSurrogate(static_cast<char16_t>(u)) && stop - p > 1 && isLowSurrogate(p[1]))
    {
        const uint32_t value = 0x10000 + ((u - 0xD800u) << 10) + (uint32_t(p[1]) - 0xDC00u);
        w[0] = static_cast<unsigned char>(0xF0 | (value >> 18));
        w[1] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
        w[2] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
        w[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        w += 4;
        return p + 2;
    }
    w[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    w[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    w[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    w += 3;
    return p + 1;
}

// The bytes of encoded units, each held in the low end of a word (first byte
// lowest, as on little-endian processors) with its length beside it, written
// one after the other at w. Each word is stored whole, so the last may reach
// up to three bytes past its own end.
inline void putEncodedWords(const uint32_t* words, const uint32_t* lengths, int count, unsigned char*& w)
{
    unsigned char* out = w;
    for (int i = 0; i < count; ++i)
    {
        std::memcpy(out, &words[i], 4);
        out += lengths[i];
    }
    w = out;
}

// Sequences one at a time from in until `until` is reached (the last may end
// past it, never past stop); answers where decoding stopped.
inline const unsigned char* decodeSequences(const unsigned char* in, const unsigned char* until,
                                            const unsigned char* stop, char16_t*& w)
{
    while (in < until)
    {
        if (*in < 0x80)
            *w++ = *in++;
        else
            in = decodeSequence(in, stop, w);
    }
    return in;
}

// Units one at a time from p until `until` is reached (a pair may end one
// past it, never past stop); answers where encoding stopped.
inline const char16_t* encodeUnits(const char16_t* p, const char16_t* until, const char16_t* stop,
                                   unsigned char*& w)
{
    while (p < until)
    {
        if (*p < 0x80)
            *w++ = static_cast<unsigned char>(*p++);
        else
            p = encodeUnit(p, stop, w);
    }
    return p;
}

// The counts, one byte or unit at a time.
inline std::size_t unitCountOf(const unsigned char* p, const unsigned char* stop)
{
    std::size_t units = static_cast<std::size_t>(stop - p);
    for (; p < stop; ++p)
    {
        if (isContinuation(*p))
            --units;
        else if (*p >= 0xF0)
            ++units;
    }
    return units;
}

inline std::size_t byteCountOf(const char16_t* p, const char16_t* stop)
{
    std::size_t bytes = static_cast<std::size_t>(stop - p);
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
} // namespace gmpi_sdk::utf8_detail
