// The portable kernel: ASCII runs eight bytes (four units) at a time through
// 64-bit words, everything else by the rules one sequence at a time. Built
// on every platform; the only kernel where the processor is not x86-64.

#include <cstdint>
#include <cstring>

#include <mpsdk/utf8/Utf8Kernel.h>
#include <mpsdk/utf8/Utf8Rules.h>

namespace gmpi_sdk::utf8_detail
{
namespace
{
std::size_t decode(const Byte* in, const Byte* const stop, char16_t* const out)
{
    char16_t* w = out;
    while (in < stop)
    {
        while (stop - in >= 8)
        {
            uint64_t word;
            std::memcpy(&word, in, 8);
            if ((word & 0x8080808080808080u) != 0)
                break;
            for (int i = 0; i < 8; ++i)
                w[i] = in[i];
            in += 8;
            w += 8;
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
        while (stop - p >= 4)
        {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0xFF80FF80FF80FF80u) != 0)
                break;
            for (int i = 0; i < 4; ++i)
                w[i] = static_cast<Byte>(p[i]);
            p += 4;
            w += 4;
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
