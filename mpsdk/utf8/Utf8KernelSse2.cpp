// The SSE2 kernel: the blocks of Utf8Sse2Blocks.h with ASCII runs 16 bytes
// at a time. SSE2 is part of every x86-64 processor, so this kernel needs no
// question to the processor.

#include <mpsdk/utf8/Utf8Sse2Blocks.h>

#if GMPI_UTF8_X86
namespace gmpi_sdk::utf8_detail
{
namespace
{
std::size_t decode(const Byte* in, const Byte* stop, char16_t* out)
{
    return decodeWithSse2Blocks<widenAsciiRun>(in, stop, out);
}

std::size_t encode(const char16_t* in, const char16_t* stop, Byte* out)
{
    return encodeWithSse2Blocks<narrowAsciiRun>(in, stop, out);
}
} // namespace

extern const Utf8Kernel sse2Kernel = {"sse2", instructionSetsOf("sse2"), decode, encode, sse2UnitCount, sse2ByteCount};
} // namespace gmpi_sdk::utf8_detail
#endif
