// The portable kernel: ASCII runs eight bytes (units) at a time through 64-bit
// words, everything else by the rules one sequence at a time. Built on every
// platform; the only kernel on processors without one of their own.
//
// On little-endian processors the ASCII of a word is widened (narrowed) in
// the word itself, by shifts and masks, and written as whole words; where a
// word ends its run early, all of it is written and the output advances by
// the run's length only, so the next sequence's units overwrite the rest.
// Elsewhere each byte (unit) of a run is written alone.

#include <bit>
#include <cstdint>
#include <cstring>

#include <mpsdk/utf8/Utf8Kernel.h>
#include <mpsdk/utf8/Utf8Rules.h>

namespace gmpi_sdk::utf8_detail
{
namespace
{
constexpr bool littleEndian = std::endian::native == std::endian::little;

constexpr uint64_t highBitOfEachByte = 0x8080808080808080u;
constexpr uint64_t aboveAsciiInEachUnit = 0xFF80FF80FF80FF80u;

uint64_t load64(const void* at)
{
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

void store64(void* at, uint64_t word)
{
    std::memcpy(at, &word, 8);
}

// Four bytes (the low half of a word) as four 16-bit units.
uint64_t widenFour(uint64_t bytes)
{
    uint64_t t = bytes & 0xFFFFFFFFu;
    t = (t | (t << 16)) & 0x0000FFFF0000FFFFu;
    return (t | (t << 8)) & 0x00FF00FF00FF00FFu;
}

// Four units below 0x100 as four bytes (in the low half of the result).
uint64_t narrowFour(uint64_t units)
{
    uint64_t t = (units | (units >> 8)) & 0x0000FFFF0000FFFFu;
    return (t | (t >> 16)) & 0xFFFFFFFFu;
}

// The eight bytes at in as units at out (little-endian only).
void widenEight(uint64_t bytes, char16_t* out)
{
    store64(out, widenFour(bytes));
    store64(out + 4, widenFour(bytes >> 32));
}

std::size_t decode(const Byte* in, const Byte* const stop, char16_t* const out)
{
    char16_t* w = out;
    while (in < stop)
    {
        if constexpr (littleEndian)
        {
            while (stop - in >= 16)
            {
                const uint64_t first = load64(in);
                const uint64_t second = load64(in + 8);
                widenEight(first, w);
                if ((first & highBitOfEachByte) != 0)
                {
                    const auto run = static_cast<std::size_t>(std::countr_zero(first & highBitOfEachByte)) / 8;
                    in += run;
                    w += run;
                    break;
                }
                widenEight(second, w + 8);
                if ((second & highBitOfEachByte) != 0)
                {
                    const auto run = 8 + static_cast<std::size_t>(std::countr_zero(second & highBitOfEachByte)) / 8;
                    in += run;
                    w += run;
                    break;
                }
                in += 16;
                w += 16;
            }
        }
        else
        {
            while (stop - in >= 8 && (load64(in) & highBitOfEachByte) == 0)
            {
                for (int i = 0; i < 8; ++i)
                    w[i] = in[i];
                in += 8;
                w += 8;
            }
        }
        while (in < stop && *in < 0x80)
            *w++ = *in++;
        while (in < stop && *in >= 0x80)
            in = decodeSequence(in, stop, w);
    }
    return static_cast<std::size_t>(w - out);
}

std::size_t encode(const char16_t* p, const char16_t* const stop, Byte* const out)
{
    Byte* w = out;
    while (p < stop)
    {
        if constexpr (littleEndian)
        {
            while (stop - p >= 8)
            {
                const uint64_t first = load64(p);
                const uint64_t second = load64(p + 4);
                const uint64_t aboveFirst = first & aboveAsciiInEachUnit;
                const uint64_t aboveSecond = second & aboveAsciiInEachUnit;
                // Units from 0x80 up make bytes that are overwritten: the
                // output advances past the ASCII ones only.
                store64(w, narrowFour(first & 0x00FF00FF00FF00FFu) | (narrowFour(second & 0x00FF00FF00FF00FFu) << 32));
                if ((aboveFirst | aboveSecond) != 0)
                {
                    const auto run = aboveFirst != 0 ? static_cast<std::size_t>(std::countr_zero(aboveFirst)) / 16
                                                     : 4 + static_cast<std::size_t>(std::countr_zero(aboveSecond)) / 16;
                    p += run;
                    w += run;
                    break;
                }
                p += 8;
                w += 8;
            }
        }
        else
        {
            while (stop - p >= 4 && (load64(p) & aboveAsciiInEachUnit) == 0)
            {
                for (int i = 0; i < 4; ++i)
                    w[i] = static_cast<Byte>(p[i]);
                p += 4;
                w += 4;
            }
        }
        while (p < stop && *p < 0x80)
            *w++ = static_cast<Byte>(*p++);
        while (p < stop && *p >= 0x80)
            p = encodeUnit(p, stop, w);
    }
    return static_cast<std::size_t>(w - out);
}
} // namespace

extern const Utf8Kernel portableKernel = {"portable", 0, decode, encode, unitCountOf, byteCountOf};
} // namespace gmpi_sdk::utf8_detail
