#include "StringGuiPin.h"

#include <cstring>
#include <utility>

#include "Utf8Conversion.h"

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
} // namespace

const std::u16string& StringGuiPin::assign(const std::u16string& v)
{
    MpGuiPin<std::u16string>::assign(v);
    return v;
}

const std::string& StringGuiPin::assignUtf8(const std::string& utf8)
{
    static const Utf8ToWideConverter converter;

    // Converting first: bad UTF-8 raises before anything changes.
    std::u16string converted = converter.convert(utf8);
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
