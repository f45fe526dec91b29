#pragma once

// The host's own text conversions, independent of the module's: strict UTF-8
// checking of what the user hands in, UTF-8 to 16-bit units for pin values,
// and 16-bit units back to UTF-8 for printing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mpsdk::host
{
// Where UTF-8 text first goes wrong: the offset of the offending sequence.
// Overlong forms, surrogates and values above 0x10FFFF are wrong too.
// Nothing when the whole text is valid.
std::optional<size_t> firstInvalidUtf8(std::string_view text);

// Valid UTF-8 to 16-bit units; values above 0xFFFF become surrogate pairs.
// The text must have passed firstInvalidUtf8.
std::u16string utf16FromUtf8(std::string_view text);

// 16-bit units to UTF-8; a surrogate pair becomes one four-byte sequence and
// a lone surrogate the replacement character U+FFFD.
std::string utf8FromUtf16(std::u16string_view units);

// 16-bit units as they travel on a pin: least significant byte first.
std::string littleEndianBytes(std::u16string_view units);
std::u16string unitsFromLittleEndian(const unsigned char* bytes, size_t byteCount);
} // namespace mpsdk::host
