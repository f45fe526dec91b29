/*
 * Walks text byte by byte to answer two independent questions: where UTF-8 stops being well
 * formed, and what remains without control bytes. Both read bytes as unsigned, so the range tests
 * hold where char is signed.
 */
#include "TextChecks.h"

namespace mpsdk_render
{
std::optional<size_t> firstInvalidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned least = 0; // the smallest value a sequence of this length may carry
        unsigned value = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, least = 0x80, value = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, least = 0x800, value = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, least = 0x10000, value = lead & 0x07u;
        else
            return i;
        // The loop keeps i below the size, so this subtraction cannot wrap.
        if (text.size() - i < length)
            return i;
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return i;
            value = (value << 6) | (next & 0x3Fu);
        }
        // E0 80 80 gives 0, below 0x800, and ED A0 80 gives the surrogate 0xD800; both report the
        // lead's offset.
        if (length > 1 && (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            return i;
        i += length;
    }
    return std::nullopt;
}

std::string withoutControlCharacters(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so multi-byte sequences stay whole.
        if (byte >= 0x20 && byte != 0x7F)
            shown.push_back(c);
    }
    return shown;
}
} // namespace mpsdk_render
