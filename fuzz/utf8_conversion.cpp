// Fuzzes the UTF-8 conversions.
//
// Each input is used twice:
//  - as bytes through utf8ToWide: it must either succeed or raise
//    std::range_error("bad conversion"), exactly when the plain reference
//    decoder below rejects the bytes, and a success must give the reference's
//    units. The units then go back through wideToUtf8 (which must equal the
//    reference encoder) and through utf8ToWide again, which must give the
//    same units.
//  - as 16-bit units (least significant byte first, an odd last byte
//    dropped) through wideToUtf8, compared with the reference encoder, and
//    back through utf8ToWide, which must give the same units.
//
// Every input goes through every kernel the processor supports (the
// portable one included), each forced in turn.
//
// The reference coder works one byte and one unit at a time, straight from
// the rules the production code documents; it exists so that a fast path in
// the production code can never drift from those rules unnoticed. The inputs
// are copied into buffers of exactly their size, so AddressSanitizer catches
// a read one byte past the end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <mpsdk/utf8/Utf8Conversion.h>
#include <mpsdk/utf8/Utf8Kernel.h>
#include "FuzzCheck.h"

const char* const fuzzerName = "utf8_conversion fuzzer";

namespace
{

// --- Reference decoder ----------------------------------------------------
// Strict: a lead byte fixes the length (C0-DF two, E0-EF three, F0-F7 four);
// continuation bytes are 80-BF; no truncation, no overlong form, nothing
// above 0x10FFFF; 80-BF and F8-FF cannot lead. Values from 0x10000 become a
// surrogate pair; three-byte surrogate values stand for themselves.
std::optional<std::u16string> referenceDecode(const unsigned char* bytes, size_t size)
{
    std::u16string units;
    size_t at = 0;
    while (at < size)
    {
        const unsigned lead = bytes[at];
        size_t length = 0;
        uint32_t value = 0;
        uint32_t smallest = 0;
        if (lead <= 0x7F)
            length = 1, value = lead, smallest = 0;
        else if (lead <= 0xBF)
            return std::nullopt;
        else if (lead <= 0xDF)
            length = 2, value = lead & 0x1F, smallest = 0x80;
        else if (lead <= 0xEF)
            length = 3, value = lead & 0x0F, smallest = 0x800;
        else if (lead <= 0xF7)
            length = 4, value = lead & 0x07, smallest = 0x10000;
        else
            return std::nullopt;

        if (size - at < length)
            return std::nullopt;
        for (size_t i = 1; i < length; ++i)
        {
            const unsigned next = bytes[at + i];
            if (next < 0x80 || next > 0xBF)
                return std::nullopt;
            value = value * 64 + (next - 0x80);
        }
        if (value < smallest || value > 0x10FFFF)
            return std::nullopt;
        at += length;

        if (value <= 0xFFFF)
        {
            units.push_back(static_cast<char16_t>(value));
        }
        else
        {
            const uint32_t offset = value - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + offset / 0x400));
            units.push_back(static_cast<char16_t>(0xDC00 + offset % 0x400));
        }
    }
    return units;
}

// --- Reference encoder ----------------------------------------------------
// A high surrogate directly followed by a low one is one four-byte sequence;
// every other unit, a lone surrogate included, is its own one to three bytes.
void appendByte(std::string& out, uint32_t byte)
{
    out.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
}

std::string referenceEncode(const char16_t* units, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t u = units[i];
        const bool pairs = u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                           units[i + 1] <= 0xDFFF;
        if (u < 0x80)
        {
            appendByte(out, u);
        }
        else if (u < 0x800)
        {
            appendByte(out, 0xC0 + u / 64);
            appendByte(out, 0x80 + u % 64);
        }
        else if (pairs)
        {
            const uint32_t value = 0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00);
            appendByte(out, 0xF0 + value / 0x40000);
            appendByte(out, 0x80 + value / 0x1000 % 64);
            appendByte(out, 0x80 + value / 64 % 64);
            appendByte(out, 0x80 + value % 64);
            ++i;
        }
        else
        {
            appendByte(out, 0xE0 + u / 0x1000);
            appendByte(out, 0x80 + u / 64 % 64);
            appendByte(out, 0x80 + u % 64);
        }
    }
    return out;
}

// --- Production calls, with the failure they may raise --------------------

std::optional<std::u16string> decode(const char* begin, const char* end)
{
    try
    {
        return gmpi_sdk::utf8ToWide(begin, end);
    }
    catch (const std::range_error& error)
    {
        if (std::strcmp(error.what(), "bad conversion") != 0)
            fail("utf8ToWide raised a range_error with another message");
        return std::nullopt;
    }
    catch (...)
    {
        fail("utf8ToWide raised something other than range_error(\"bad conversion\")");
    }
}

std::string encode(const char16_t* begin, const char16_t* end)
{
    try
    {
        return gmpi_sdk::wideToUtf8(begin, end);
    }
    catch (...)
    {
        fail("wideToUtf8 raised an exception");
    }
}

// A copy in a buffer of exactly the text's size (SSO strings would hide an
// over-read from AddressSanitizer).
template <class Unit>
std::unique_ptr<Unit[]> exactCopy(const Unit* data, size_t count)
{
    auto copy = std::make_unique<Unit[]>(count == 0 ? 1 : count);
    if (count != 0)
        std::memcpy(copy.get(), data, count * sizeof(Unit));
    return copy;
}

void checkBytes(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    const std::optional<std::u16string> units = decode(begin, begin + size);
    const std::optional<std::u16string> expected = referenceDecode(data, size);
    if (units.has_value() != expected.has_value())
        fail(units ? "utf8ToWide accepted bytes the reference decoder rejects"
                   : "utf8ToWide rejected bytes the reference decoder accepts");
    if (!units)
        return;
    if (*units != *expected)
        fail("utf8ToWide and the reference decoder give different units");

    const auto unitCopy = exactCopy(units->data(), units->size());
    const std::string back = encode(unitCopy.get(), unitCopy.get() + units->size());
    if (back != referenceEncode(units->data(), units->size()))
        fail("wideToUtf8 and the reference encoder give different bytes (of decoded text)");
    const auto backCopy = exactCopy(back.data(), back.size());
    const std::optional<std::u16string> again = decode(backCopy.get(), backCopy.get() + back.size());
    if (!again)
        fail("utf8ToWide rejected what wideToUtf8 wrote");
    if (*again != *units)
        fail("bytes -> units -> bytes -> units changed the units");
}

void checkUnits(const uint8_t* data, size_t size)
{
    const size_t count = size / 2;
    auto units = std::make_unique<char16_t[]>(count == 0 ? 1 : count);
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    const std::string bytes = encode(units.get(), units.get() + count);
    if (bytes != referenceEncode(units.get(), count))
        fail("wideToUtf8 and the reference encoder give different bytes");
    if (gmpi_sdk::utf8LengthOf(units.get(), units.get() + count) != bytes.size())
        fail("utf8LengthOf differs from the length wideToUtf8 gives");
    const auto byteCopy = exactCopy(bytes.data(), bytes.size());
    const std::optional<std::u16string> back = decode(byteCopy.get(), byteCopy.get() + bytes.size());
    if (!back)
        fail("utf8ToWide rejected what wideToUtf8 wrote");
    if (*back != std::u16string(units.get(), count))
        fail("units -> bytes -> units changed the units");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::string_view> kernels = gmpi_sdk::utf8_detail::supportedKernels();
    for (std::string_view kernel : kernels)
    {
        if (!gmpi_sdk::utf8_detail::forceKernel(kernel))
            fail("a supported kernel cannot be forced");
        checkBytes(data, size);
        checkUnits(data, size);
    }
    gmpi_sdk::utf8_detail::forceKernel({});
    return 0;
}
