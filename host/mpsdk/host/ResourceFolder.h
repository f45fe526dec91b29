#pragma once

// The host's resources of type "Text": files in the folder given with
// --resources. A short name resolves to the full path of DIR/NAME when that
// file exists.

#include <optional>
#include <string>

namespace mpsdk::host
{
class ResourceFolder
{
public:
    explicit ResourceFolder(std::optional<std::string> resourceFolder) : folder(std::move(resourceFolder)) {}

    // The full path of the resource, or nothing when the host has none.
    std::optional<std::string> resolve(const std::string& name, const std::string& type) const;

private:
    std::optional<std::string> folder;
};
} // namespace mpsdk::host
