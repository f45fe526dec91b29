#pragma once

// The pattern of a save's temporary file name, shared by the platforms:
// prefix, a number of lowercase hexadecimal digits, suffix.

#include <cstddef>
#include <string_view>

namespace gmpi_sdk::platform
{
template <class Char>
bool hasTemporaryPattern(std::basic_string_view<Char> name, std::basic_string_view<Char> prefix,
                         std::basic_string_view<Char> suffix, size_t hexDigits)
{
    if (name.size() != prefix.size() + hexDigits + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(prefix.size() + hexDigits) != suffix)
        return false;
    for (const Char c : name.substr(prefix.size(), hexDigits))
    {
        if (!((c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('f'))))
            return false;
    }
    return true;
}
} // namespace gmpi_sdk::platform
