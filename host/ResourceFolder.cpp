/*
 * Turns the name of a "Text" resource into the full path of a regular file found under the set
 * folder, or into nothing.
 */
#include <mpsdk/host/ResourceFolder.h>

#include <filesystem>
#include <system_error>

#include <mpsdk/host/Utf8Paths.h>

namespace mpsdk::host
{
std::optional<std::string> ResourceFolder::resolve(const std::string& name, const std::string& type) const
{
    if (!folder || type != "Text" || name.empty())
        return std::nullopt;
    const std::filesystem::path relative = pathFromUtf8(name);
    // Joining with / drops the left side when the right one is rooted, so this test must precede
    // it.
    if (relative.has_root_name() || relative.has_root_directory())
        return std::nullopt; // a full path is no name inside the folder
    const std::filesystem::path candidate = pathFromUtf8(*folder) / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error))
        return std::nullopt;
    return fullPathOf(utf8FromPath(candidate));
}
} // namespace mpsdk::host
