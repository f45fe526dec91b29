#include <mpsdk/gui/StringGuiPin.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include <mpsdk/utf8/Utf8Conversion.h>

namespace
{
// The text converters of the string pin. Each pin operation owns one,
// created the first time it runs and destroyed at unload. A conversion keeps
// no state between calls, so one converter serves every pin.
class Utf8ToWideConverter
{
public:
    Utf8ToWideConverter() {}
    std::u16string convert(const std::string& utf8) const { return gmpi_sdk::utf8ToWide(utf8); }
};

class WideToUtf8Converter
{
public:
    WideToUtf8Converter() {}
    std::string convert(const std::u16string& wide) const { return gmpi_sdk::wideToUtf8(wide); }
};
// Equal length and equal units at every position, compared as memory: a
// reloaded text of many megabytes is compared at memory speed.
bool sameUnits(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// The number of 16-bit units the wide form of valid UTF-8 text has: one per
// sequence, two for a four-byte sequence. Counted without converting, so an
// over-long text is refused before its wide form is allocated.
size_t wideUnitsOf(const std::string& utf8)
{
    size_t units = 0;
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80 ? 1 : 0; // not a continuation byte
        units += byte >= 0xF0 ? 1 : 0;          // a four-byte lead
    }
    return units;
}

void refuseOverLong(size_t units)
{
    if (units > StringGuiPin::maxUnits)
        throw std::length_error("text too long for a pin");
}
} // namespace

const std::u16string& StringGuiPin::assign(const std::u16string& v)
{
    refuseOverLong(v.size());
    MpGuiPin<std::u16string>::assign(v);
    return v;
}

const std::string& StringGuiPin::assignUtf8(const std::string& utf8)
{
    static const Utf8ToWideConverter converter;

    // Every UTF-8 byte gives at most one unit, so only a text of more bytes
    // than a pin carries units needs counting.
    if (utf8.size() > maxUnits)
        refuseOverLong(wideUnitsOf(utf8));
    // Converting first: bad UTF-8 raises before anything changes.
    std::u16string converted = converter.convert(utf8);
    refuseOverLong(converted.size());
    if (!sameUnits(converted, value))
    {
        value = std::move(converted);
        transmit();
    }
    return utf8;
}

std::string StringGuiPin::getUtf8() const
{
    static const WideToUtf8Converter converter;
    return converter.convert(value);
}
