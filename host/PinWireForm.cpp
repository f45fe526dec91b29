/*
 * Converts pin values between C++ types and the raw bytes that cross the module interface, and
 * renders those bytes for trace lines. A text travels as little-endian 16-bit units, a bool as one
 * byte and an int as four bytes, lowest first. The bool and int readers tolerate other sizes,
 * whereas readableValue lists such bytes in hex so that an odd value shows as it came.
 */
#include <mpsdk/host/PinWireForm.h>

#include <cstdio>

#include <mpsdk/host/TextEncoding.h>

namespace mpsdk::host
{
std::string byteListing(std::string_view bytes)
{
    std::string text = std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes");
    char hex[4];
    for (const char byte : bytes)
    {
        // Where char is signed, byte 80 would widen to FFFFFF80 without the cast and be cut to "
        // FF" by the four-character buffer.
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(byte));
        text += hex;
    }
    return text;
}

const char* kindName(PinKind kind)
{
    switch (kind)
    {
    case PinKind::Text:
        return "text";
    case PinKind::Bool:
        return "bool";
    case PinKind::Int:
        return "int";
    }
    return "?";
}

std::string textWireForm(std::u16string_view units)
{
    return littleEndianBytes(units);
}

std::string boolWireForm(bool value)
{
    return std::string(1, value ? '\x01' : '\x00');
}

std::string intWireForm(int32_t value)
{
    // The unsigned form gives negative values plain bits to shift: 258 becomes 02 01 00 00 and -1
    // becomes FF FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    return bytes;
}

// Four bytes are read as an int, so 00 01 00 00 is true although its first byte is 0. At other
// sizes only the first byte counts, and an empty value is false.
bool boolFromWireForm(std::string_view bytes)
{
    if (bytes.size() == 4)
        return intWireForm(0) != bytes;
    return !bytes.empty() && bytes[0] != 0;
}

int32_t intFromWireForm(std::string_view bytes)
{
    uint32_t bits = 0;
    // Missing bytes count as 0 and those past the fourth are ignored: 02 01 gives 2 + 256 = 258.
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<int32_t>(bits);
}

std::u16string textFromWireForm(std::string_view bytes)
{
    return unitsFromLittleEndian(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string readableValue(PinKind kind, std::string_view bytes)
{
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    switch (kind)
    {
    case PinKind::Text:
    {
        std::string text = quotedText(utf8FromUtf16(textFromWireForm(bytes)));
        // An odd count cannot be made of whole 16-bit units, so it is shown beside the text.
        if (bytes.size() % 2 != 0)
            text += " (odd byte count " + std::to_string(bytes.size()) + ")";
        return text;
    }
    case PinKind::Bool:
        // Stricter than boolFromWireForm: a single byte 02 is true there, but is listed here as "1
        // byte 02".
        if (bytes.size() == 1 && (raw[0] == 0 || raw[0] == 1))
            return raw[0] ? "true" : "false";
        return byteListing(bytes);
    case PinKind::Int:
        if (bytes.size() == 4)
            return std::to_string(intFromWireForm(bytes));
        return byteListing(bytes);
    }
    return byteListing(bytes);
}

// Escapes quotes, backslashes and ASCII control characters, so the result stays on one line and
// its end is clear. Bytes from 80 up pass unchanged, which keeps multi-byte UTF-8 sequences whole.
std::string quotedText(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // Compares the unsigned byte, because a signed char from 80 up is negative and would
            // wrongly count as below 0x20.
            if (byte < 0x20 || byte == 0x7F)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                out += escape;
            }
            else
            {
                out.push_back(c);
            }
        }
    }
    out += "\"";
    return out;
}

std::string quotedOrNull(const char* utf8)
{
    // The bare word null stays distinct from a text that reads "null", which comes out in quotes.
    return utf8 ? quotedText(utf8) : std::string("null");
}
} // namespace mpsdk::host
