/*
 * Builds the kernel entry named "avx512"; decode and encode pass the whole range to the shared
 * rule helpers and turn the advanced write pointer into a count of units or bytes written.
 */
#include "Utf8Kernel.h"
#include "Utf8Rules.h"
#if GMPI_UTF8_X86
namespace gmpi_sdk::utf8_detail
{
namespace
{
std::size_t decode(const Byte* in, const Byte* stop, char16_t* out)
{
    char16_t* w = out;
    decodeSequences(in, stop, stop, w);
    return static_cast<std::size_t>(w - out);
}
std::size_t encode(const char16_t* in, const char16_t* stop, Byte* out)
{
    Byte* w = out;
    encodeUnits(in, stop, stop, w);
    return static_cast<std::size_t>(w - out);
}
} // namespace
const Utf8Kernel avx512Kernel = {"avx512", decode, encode, unitCountOf, byteCountOf};
} // namespace gmpi_sdk::utf8_detail
#endif
