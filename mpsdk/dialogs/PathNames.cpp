/*
 * Splits paths by searching from the end, with fileNameOf and folderOf cutting at the same
 * separator while extensionOf scans by itself and stops at either slash.
 */
#include <mpsdk/dialogs/PathNames.h>

namespace
{
// Position of the separator that splits the path, or npos.
std::string_view::size_type lastSeparator(std::string_view path)
{
    const auto backslash = path.rfind('\\');
    if (backslash != std::string_view::npos)
        return backslash;
    return path.rfind('/');
}
} // namespace

std::string fileNameOf(std::string_view path)
{
    const auto separator = lastSeparator(path);
    if (separator == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(separator + 1));
}

std::string folderOf(std::string_view path)
{
    const auto separator = lastSeparator(path);
    if (separator == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, separator));
}

std::string extensionOf(std::string_view name)
{
    // position is one past the byte tested, so the unsigned counter stops at 0 without wrapping;
    // "a.txt" matches at 2 and gives "txt".
    for (auto position = name.size(); position > 0; --position)
    {
        const char byte = name[position - 1];
        if (byte == '\\' || byte == '/')
            return {};
        if (byte == '.')
            return std::string(name.substr(position));
    }
    return {};
}
