/*
 * Converts between UTF-8 strings and filesystem paths, and puts into words why a file cannot be
 * found or read. The explanations come from the file's status first and from a trial opening last,
 * and an empty one means that no reason was found.
 */
#include <mpsdk/host/Utf8Paths.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace mpsdk::host
{
std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    // The char8_t string makes the path read the bytes as UTF-8 whatever the system's narrow
    // encoding is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string fullPathOf(const std::string& utf8)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(pathFromUtf8(utf8), error);
    if (error)
        full = pathFromUtf8(utf8);
    // Normalising works on the text alone, so "a/../b" becomes "b" without asking the disk, and
    // the file need not exist.
    return utf8FromPath(full.lexically_normal());
}

std::string whyNotFound(const std::error_code& error)
{
    if (error == std::errc::too_many_symbolic_link_levels)
        return "its path is a loop of symbolic links";
    if (error == std::errc::filename_too_long)
        return "its name is too long for the system";
    if (error == std::errc::permission_denied)
        return "not allowed: a folder on its way may not be searched";
    if (error == std::errc::not_a_directory)
        return "a part of its path is not a folder";
    return "no such file";
}

std::string whyUnreadable(const std::string& utf8)
{
    const std::filesystem::path path = pathFromUtf8(utf8);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return whyNotFound(error);
    if (std::filesystem::is_directory(status))
        return "it is a folder";
    // A FIFO, socket or device is left to the module, which refuses it.
    if (!std::filesystem::is_regular_file(status))
        return {};
    // Cleared so that an older error is not taken for this one; if opening sets none, the general
    // message is used.
    errno = 0;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return errno != 0 ? std::generic_category().message(errno) : "it cannot be opened for reading";
    return {};
}
} // namespace mpsdk::host
