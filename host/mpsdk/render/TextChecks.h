#pragma once

// Checks of the text a module hands a drawing context.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <mpsdk/host/TextEncoding.h>

namespace mpsdk_render
{
// The offset of the first byte that is not part of well-formed UTF-8: the
// host kit's check.
using mpsdk::host::firstInvalidUtf8;

// The text without its control characters (U+0000 to U+001F and U+007F),
// which draw nothing.
std::string withoutControlCharacters(std::string_view utf8);
} // namespace mpsdk_render
