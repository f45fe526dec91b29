/*
 * Drops bytes below 0x20 and 0x7F from UTF-8 text; multi-byte characters use only bytes from 0x80
 * up and stay whole.
 */
#include <mpsdk/render/TextChecks.h>

namespace mpsdk_render
{
std::string withoutControlCharacters(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            shown.push_back(c);
    }
    return shown;
}
} // namespace mpsdk_render
