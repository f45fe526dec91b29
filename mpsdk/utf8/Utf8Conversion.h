#pragma once

// Conversions between UTF-8 byte strings and wide text (16-bit units).
//
// utf8ToWide decodes strictly: a stray continuation byte, a truncated or
// overlong sequence, a lead byte 0xF8..0xFF or a value above 0x10FFFF raises
// std::range_error("bad conversion") and produces nothing. Four-byte sequences
// become surrogate pairs. Three-byte sequences for surrogate values are
// accepted, so every sequence of units written by wideToUtf8 reads back
// unchanged. A byte-order mark is ordinary text (U+FEFF).
//
// wideToUtf8 never fails: a valid surrogate pair becomes one four-byte
// sequence, any other unit (a lone surrogate included) its own 1..3 bytes.
//
// Both run on the widest kernel the processor has (one per instruction set;
// see Utf8Kernel.h), every kernel giving the same result and the same failure
// for every input. Both allocate their result once, at its exact size,
// without filling it first; a result of 2 MiB or more asks the system for
// large pages before it is written.

#include <cstddef>
#include <string>
#include <string_view>

namespace gmpi_sdk
{
std::u16string utf8ToWide(const char* begin, const char* end);
std::string wideToUtf8(const char16_t* begin, const char16_t* end);

inline std::u16string utf8ToWide(std::string_view text)
{
    return utf8ToWide(text.data(), text.data() + text.size());
}

inline std::string wideToUtf8(std::u16string_view text)
{
    return wideToUtf8(text.data(), text.data() + text.size());
}

// The same conversions into memory the caller provides, for callers that
// convert piecewise or reuse a buffer.
//
// utf8ToWideInto writes the units of [begin, end) to out and answers how many
// it wrote; out must have room for (end - begin) units. Bad UTF-8 raises
// std::range_error("bad conversion"); out may then hold part of the text.
std::size_t utf8ToWideInto(const char* begin, const char* end, char16_t* out);

// wideToUtf8Into writes the bytes of [begin, end) to out and answers how many
// it wrote; out must have room for 3 * (end - begin) bytes.
std::size_t wideToUtf8Into(const char16_t* begin, const char16_t* end, char* out);

// The number of bytes wideToUtf8 makes of [begin, end).
std::size_t utf8LengthOf(const char16_t* begin, const char16_t* end);
} // namespace gmpi_sdk
