// POSIX file names are byte strings, so a UTF-8 path is passed unchanged.
// Text mode and binary mode are the same here: no line-end translation.

#include "platform/Utf8File.h"

#include <sys/stat.h>

namespace platform
{
std::FILE* openUtf8File(const std::string& utf8Path, const char* mode, int64_t* length) noexcept
{
    // A zero byte would silently cut the name short.
    if (utf8Path.empty() || utf8Path.find('\0') != std::string::npos)
        return nullptr;

    std::FILE* file = std::fopen(utf8Path.c_str(), mode);
    if (!file)
        return nullptr;

    // Reading a folder "succeeds" at the open and fails at the first read;
    // a folder is not a file, so it opens nothing.
    struct stat status;
    const bool known = fstat(fileno(file), &status) == 0;
    if (known && S_ISDIR(status.st_mode))
    {
        std::fclose(file);
        return nullptr;
    }
    if (length)
        *length = known && S_ISREG(status.st_mode) ? static_cast<int64_t>(status.st_size) : -1;
    return file;
}

int64_t openFileLength(std::FILE* file) noexcept
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<int64_t>(status.st_size);
}
} // namespace platform
