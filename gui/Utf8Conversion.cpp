#include "Utf8Conversion.h"

#include <cstdint>
#include <stdexcept>

namespace gmpi_sdk
{
namespace
{
[[noreturn]] void badConversion()
{
    throw std::range_error("bad conversion");
}

bool isContinuation(unsigned char byte)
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
} // namespace

std::u16string utf8ToWide(const char* begin, const char* end)
{
    const auto* in = reinterpret_cast<const unsigned char*>(begin);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);

    // Never more units than bytes: one allocation, trimmed at the end.
    std::u16string out;
    out.resize(static_cast<size_t>(stop - in));
    char16_t* write = out.data();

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
        uint32_t value;
        uint32_t smallest;
        if (lead < 0xC0)
            badConversion(); // a continuation byte cannot start a sequence
        else if (lead < 0xE0)
            length = 2, value = lead & 0x1Fu, smallest = 0x80;
        else if (lead < 0xF0)
            length = 3, value = lead & 0x0Fu, smallest = 0x800;
        else if (lead < 0xF8)
            length = 4, value = lead & 0x07u, smallest = 0x10000;
        else
            badConversion();

        if (stop - in < length)
            badConversion();
        for (int i = 1; i < length; ++i)
        {
            if (!isContinuation(in[i]))
                badConversion();
            value = (value << 6) | (in[i] & 0x3Fu);
        }
        if (value < smallest || value > 0x10FFFF)
            badConversion(); // overlong form, or beyond Unicode
        in += length;

        if (value < 0x10000)
        {
            *write++ = static_cast<char16_t>(value);
        }
        else
        {
            value -= 0x10000;
            *write++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *write++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
    }
    out.resize(static_cast<size_t>(write - out.data()));
    return out;
}

std::string wideToUtf8(const char16_t* begin, const char16_t* end)
{
    // First pass: the exact length, so the result is allocated once.
    size_t length = 0;
    for (const char16_t* p = begin; p < end; ++p)
    {
        const char16_t u = *p;
        if (u < 0x80)
            length += 1;
        else if (u < 0x800)
            length += 2;
        else if (isHighSurrogate(u) && p + 1 < end && isLowSurrogate(p[1]))
            length += 4, ++p;
        else
            length += 3;
    }

    std::string out;
    out.resize(length);
    auto* write = reinterpret_cast<unsigned char*>(out.data());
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
        else if (isHighSurrogate(u) && p + 1 < end && isLowSurrogate(p[1]))
        {
            const uint32_t value = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            *write++ = static_cast<unsigned char>(0xF0 | (value >> 18));
            *write++ = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
            *write++ = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
            *write++ = static_cast<unsigned char>(0x80 | (value & 0x3F));
            ++p;
        }
        else
        {
            *write++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *write++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *write++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}
} // namespace gmpi_sdk
