// The UTF-8 conversions: each call goes to the kernel chosen for this
// processor (Utf8Kernel.h); here only the results are allocated.

#include <mpsdk/utf8/Utf8Conversion.h>

#include <algorithm>

#include <mpsdk/utf8/Utf8Kernel.h>
#include <mpsdk/utf8/Utf8Rules.h>
#include <mpsdk/memory/MemoryAdvice.h>

namespace gmpi_sdk
{
namespace
{
using utf8_detail::activeKernel;
using utf8_detail::Byte;
using utf8_detail::isContinuation;
using utf8_detail::isHighSurrogate;
using utf8_detail::isLowSurrogate;

// Results are built through a small buffer on the stack: each piece is
// converted there and appended to a string reserved at its exact length, so
// the string's memory is written once and never filled with zeros first.
constexpr size_t pieceUnits = 4096;

// Where a piece of UTF-8 that starts at p and holds at most `most` bytes
// ends: never inside a sequence, so each piece decodes as the whole would.
// A cut that cannot be moved to a sequence start (four continuation bytes in
// a row) stays where it is; the text is not UTF-8, and the next piece fails.
const Byte* utf8PieceEnd(const Byte* p, const Byte* stop, size_t most)
{
    if (static_cast<size_t>(stop - p) <= most)
        return stop;
    const Byte* cut = p + most;
    for (int back = 0; back < 3 && isContinuation(*cut); ++back)
        --cut;
    return isContinuation(*cut) ? p + most : cut;
}

// A large result's memory, reserved but not yet written, backed by large
// pages where the system offers them: its first touch is then far cheaper.
template <class String>
void reserveFresh(String& text, size_t length)
{
    text.reserve(length);
    platform::adviseHugePages(text.data(), text.capacity() * sizeof(typename String::value_type));
}
} // namespace

size_t utf8ToWideInto(const char* begin, const char* end, char16_t* out)
{
    return activeKernel().decode(reinterpret_cast<const Byte*>(begin), reinterpret_cast<const Byte*>(end), out);
}

size_t wideToUtf8Into(const char16_t* begin, const char16_t* end, char* out)
{
    return activeKernel().encode(begin, end, reinterpret_cast<Byte*>(out));
}

size_t utf8LengthOf(const char16_t* begin, const char16_t* end)
{
    return activeKernel().byteCount(begin, end);
}

std::u16string utf8ToWide(const char* begin, const char* end)
{
    const auto& kernel = activeKernel();
    char16_t piece[pieceUnits];
    const auto* p = reinterpret_cast<const Byte*>(begin);
    const auto* const stop = reinterpret_cast<const Byte*>(end);
    if (static_cast<size_t>(stop - p) <= pieceUnits)
        return std::u16string(piece, kernel.decode(p, stop, piece));

    std::u16string out;
    reserveFresh(out, kernel.unitCount(p, stop));
    while (p < stop)
    {
        const Byte* cut = utf8PieceEnd(p, stop, pieceUnits);
        out.append(piece, kernel.decode(p, cut, piece));
        p = cut;
    }
    return out;
}

std::string wideToUtf8(const char16_t* begin, const char16_t* end)
{
    const auto& kernel = activeKernel();
    Byte piece[3 * pieceUnits];
    if (static_cast<size_t>(end - begin) <= pieceUnits)
        return std::string(reinterpret_cast<const char*>(piece), kernel.encode(begin, end, piece));

    std::string out;
    reserveFresh(out, kernel.byteCount(begin, end));
    for (const char16_t* p = begin; p < end;)
    {
        const char16_t* cut = p + std::min<size_t>(pieceUnits, static_cast<size_t>(end - p));
        // A surrogate pair stays in one piece.
        if (cut < end && isHighSurrogate(cut[-1]) && isLowSurrogate(*cut))
            --cut;
        out.append(reinterpret_cast<const char*>(piece), kernel.encode(p, cut, piece));
        p = cut;
    }
    return out;
}
} // namespace gmpi_sdk
