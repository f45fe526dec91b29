#include "TextFileAccess.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <mpsdk/memory/MemoryAdvice.h>
#include <mpsdk/platform/Utf8File.h>

namespace
{
struct InputFileCloser
{
    void operator()(gmpi_sdk::platform::InputFile* file) const noexcept { gmpi_sdk::platform::closeInputFile(file); }
};
using OpenInputFile = std::unique_ptr<gmpi_sdk::platform::InputFile, InputFileCloser>;
} // namespace

std::optional<std::string> readTextFile(const std::string& utf8Path, size_t maxBytes) noexcept
{
    int64_t length = 0;
    OpenInputFile file(gmpi_sdk::platform::openInputFile(utf8Path, length));
    if (!file)
        return std::nullopt;
    // Refused before a byte is read or a buffer allocated.
    if (length > 0 && static_cast<uint64_t>(length) > maxBytes)
        return std::nullopt;

    try
    {
        // One buffer sized from the file's length and one byte more, so that
        // an unchanged file ends with one read that answers 0. Text mode may
        // deliver fewer bytes (Windows drops the CR of CR LF and stops at
        // 0x1A): the buffer is cut to what arrived. A file that reports no
        // length (under /proc) or grew since its length was taken fills the
        // buffer and is read on in growing steps, but never past maxBytes.
        const size_t cap = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
        std::string buffer;
        const uint64_t expected = static_cast<uint64_t>(std::max<int64_t>(length, 0)) + 1;
        const auto first = static_cast<size_t>(std::min<uint64_t>(expected, cap));
        buffer.reserve(first);
        gmpi_sdk::platform::adviseHugePages(buffer.data(), buffer.capacity()); // large pages before the first write
        buffer.resize(first);
        size_t total = 0;
        for (;;)
        {
            if (total == buffer.size())
            {
                if (total >= cap)
                    return std::nullopt; // longer than maxBytes
                const size_t doubled = total <= cap / 2 ? total * 2 : cap;
                buffer.resize(std::min(cap, std::max<size_t>(doubled, 4096)));
            }
            const int64_t got = gmpi_sdk::platform::readInputFile(*file, buffer.data() + total, buffer.size() - total);
            if (got < 0)
                return std::nullopt; // a read error: no part passes for the whole
            if (got == 0)
                break;
            total += static_cast<size_t>(got);
        }
        if (total > maxBytes)
            return std::nullopt;
        buffer.resize(total);
        return buffer;
    }
    catch (...)
    {
        // Out of memory: the read failed as a whole.
        return std::nullopt;
    }
}

bool writeTextFile(const std::string& utf8Path, std::string_view bytes) noexcept
{
    try
    {
        // The names of the files a save makes beside its target: saves of
        // every version of this module find what an interrupted one left.
        static const gmpi_sdk::platform::SaveNames names{"textfile"};
        return gmpi_sdk::platform::replaceFileContent(utf8Path, bytes, names);
    }
    catch (...)
    {
        return false;
    }
}
