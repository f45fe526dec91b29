/*
 * Checks UTF-8 text and converts it to and from UTF-16, and UTF-16 units to and from little-endian
 * bytes. The check and the conversion to UTF-16 walk the text through one strict decoder, which
 * also reports the sequence length to step by. The check stops at the first bad sequence, while
 * the text conversions write U+FFFD and go on. The byte conversions pass units through without
 * looking at surrogates.
 */
#include <mpsdk/host/TextEncoding.h>

#include <cstdint>

namespace mpsdk::host
{
namespace
{
// Length of the sequence that a lead byte starts, 0 for a byte that cannot
// start one.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes the sequence at position; answers the code point, or nothing when
// the sequence is not valid UTF-8.
std::optional<uint32_t> decodeAt(std::string_view text, size_t position, int& length)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    length = sequenceLength(lead);
    if (length == 0 || text.size() - position < static_cast<size_t>(length))
        return std::nullopt;
    if (length == 1)
        return lead;
    // The mask keeps the lead's payload bits: for E2 82 AC, length 3 gives 0x0F and value 2, and
    // the two following bytes make it 0x82, then 0x20AC.
    uint32_t value = lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i)
    {
        const auto next = static_cast<unsigned char>(text[position + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3Fu);
    }
    // Indexed by length, the smallest value that needs that many bytes: E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return value;
}

void appendUtf8(std::string& out, uint32_t value)
{
    if (value < 0x80)
    {
        out.push_back(static_cast<char>(value));
    }
    else if (value < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    else if (value < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}
} // namespace

std::optional<size_t> firstInvalidUtf8(std::string_view text)
{
    size_t position = 0;
    while (position < text.size())
    {
        int length = 0;
        if (!decodeAt(text, position, length))
            return position;
        position += static_cast<size_t>(length);
    }
    return std::nullopt;
}

std::u16string utf16FromUtf8(std::string_view text)
{
    std::u16string units;
    // No sequence yields more units than it has bytes, so this is enough room: four bytes make at
    // most two units.
    units.reserve(text.size());
    size_t position = 0;
    while (position < text.size())
    {
        int length = 0;
        const uint32_t value = decodeAt(text, position, length).value_or(0xFFFD);
        // A byte that cannot start a sequence leaves length at 0, and stepping by 1 keeps the loop
        // from standing still.
        position += static_cast<size_t>(length > 0 ? length : 1);
        if (value < 0x10000)
        {
            units.push_back(static_cast<char16_t>(value));
        }
        else
        {
            // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower
            // ten, 0x200, give 0xDE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

std::string utf8FromUtf16(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t unit = units[i];
        // The bounds test comes before the read of the next unit, so a high surrogate at the end
        // falls through to the replacement below.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
        {
            appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            appendUtf8(out, 0xFFFD);
        }
        else
        {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string littleEndianBytes(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string unitsFromLittleEndian(const unsigned char* bytes, size_t byteCount)
{
    std::u16string units;
    units.reserve(byteCount / 2);
    // Comparing i + 1 drops an odd last byte and also copes with a count of 0.
    for (size_t i = 0; i + 1 < byteCount; i += 2)
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return units;
}
} // namespace mpsdk::host
