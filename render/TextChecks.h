#pragma once

// Checks of the text a module hands a drawing context.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mpsdk_render
{
// The offset of the first byte that is not part of well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF are not), or nothing.
std::optional<size_t> firstInvalidUtf8(std::string_view text);

// The text without its control characters (U+0000 to U+001F and U+007F),
// which draw nothing.
std::string withoutControlCharacters(std::string_view utf8);
} // namespace mpsdk_render
