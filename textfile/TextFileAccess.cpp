#include "TextFileAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/Utf8File.h"

namespace
{
struct FileCloser
{
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Reads the rest of the stream into buffer from position total, growing the
// buffer as needed; answers the new total. Used only once the bytes expected
// from the file's length have all arrived, so an unchanged file costs one
// probe and no further allocation.
size_t readOnToEnd(std::FILE* file, std::string& buffer, size_t total)
{
    for (int next; (next = std::fgetc(file)) != EOF;)
    {
        if (total == buffer.size())
            buffer.resize(std::max<size_t>(buffer.size() * 2, 4096));
        buffer[total++] = static_cast<char>(next);
        total += std::fread(buffer.data() + total, 1, buffer.size() - total, file);
    }
    return total;
}
} // namespace

std::optional<std::string> readTextFile(const std::string& utf8Path) noexcept
{
    int64_t length = -1;
    OpenFile file(platform::openUtf8File(utf8Path, "r", &length));
    if (!file)
        return std::nullopt;

    try
    {
        // One buffer sized from the file's length. Text mode may deliver
        // fewer bytes (Windows drops the CR of CR LF and stops at 0x1A): the
        // buffer is cut to what arrived. A file that grew since its length
        // was taken is read on to its end.
        std::string buffer;
        if (length > 0 && static_cast<uint64_t>(length) > buffer.max_size())
            return std::nullopt; // cannot fit in this address space
        buffer.resize(length > 0 ? static_cast<size_t>(length) : 0);
        size_t total = buffer.empty() ? 0 : std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (total == buffer.size() && !std::ferror(file.get()))
            total = readOnToEnd(file.get(), buffer, total);
        buffer.resize(total);
        return buffer;
    }
    catch (...)
    {
        // Out of memory (or a length beyond what a string can hold): the
        // read failed as a whole.
        return std::nullopt;
    }
}

bool writeTextFile(const std::string& utf8Path, std::string_view bytes) noexcept
{
    std::FILE* file = platform::openUtf8File(utf8Path, "w");
    if (!file)
        return false;
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool writeSucceeded = written == bytes.size() && !std::ferror(file);
    // Buffered bytes reach the file at the close, so a full disk may only
    // show there.
    const bool closeSucceeded = std::fclose(file) == 0;
    return writeSucceeded && closeSucceeded;
}
