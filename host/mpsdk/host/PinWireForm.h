#pragma once

// Pin values in the raw form they travel in between host and module:
// text as 16-bit units, least significant byte first, no terminator; bool as
// one byte 0 or 1; int as four bytes, least significant first.

#include <cstdint>
#include <string>
#include <string_view>

namespace mpsdk::host
{
enum class PinKind
{
    Text,
    Bool,
    Int,
};

const char* kindName(PinKind kind);

std::string textWireForm(std::u16string_view units);
std::string boolWireForm(bool value);
std::string intWireForm(int32_t value);

// A raw value as a person reads it: a quoted, escaped UTF-8 text, true or
// false, a decimal number. Values of an unexpected size are shown as bytes.
std::string readableValue(PinKind kind, std::string_view bytes);

// Bytes of a value the host cannot interpret: "3 bytes 01 02 03".
std::string byteListing(std::string_view bytes);

// Whether a bool pin's raw value means true.
bool boolFromWireForm(std::string_view bytes);
// An int pin's raw value; bytes beyond the fourth are not read, missing ones
// count as 0.
int32_t intFromWireForm(std::string_view bytes);
// A text pin's raw value as 16-bit units; an odd last byte is not read.
std::u16string textFromWireForm(std::string_view bytes);

// Text with quotes, and with control characters, quotes and backslashes
// escaped, so one value stays on one line.
std::string quotedText(std::string_view utf8);
// quotedText of a text that may be absent: "null" for a null pointer.
std::string quotedOrNull(const char* utf8);
} // namespace mpsdk::host
