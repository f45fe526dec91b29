#pragma once

// The values of command-line options, as both command lines of module-host
// read them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace module_host
{
// "--name VALUE" or "--name=VALUE" at arguments[i]: answers the value and
// advances i past it; nothing when arguments[i] is not that option. Throws
// UsageError when the value is missing.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, size_t& i, const std::string& name);

// A decimal integer from least to most, with nothing around it; nothing for
// any other text.
std::optional<long long> integerInRange(const std::string& text, long long least, long long most);

// The value of --subtype: a decimal 32-bit integer, nothing else. Throws
// UsageError otherwise.
int32_t subTypeValue(const std::string& text);

// The value of --class: a class identifier as UTF-16. Throws UsageError when
// it is empty or not UTF-8 text.
std::u16string classIdentifier(const std::string& utf8);
} // namespace module_host
