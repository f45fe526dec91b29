#pragma once

// File system paths to and from UTF-8, the form paths take on the command line
// and across the module's interface.

#include <filesystem>
#include <string>
#include <system_error>

namespace mpsdk::host
{
std::filesystem::path pathFromUtf8(const std::string& utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// The absolute, lexically normal form a file dialog hands back. The same form
// is used for resolved resources, so the two compare equal byte for byte.
std::string fullPathOf(const std::string& utf8);

// Why a path that names no file leads nowhere, from the error of looking it
// up: a loop of links, a name too long, a folder that may not be searched,
// or no such file.
std::string whyNotFound(const std::error_code& error);

// Why the file cannot be read, or an empty text when nothing speaks against
// it. Looks at the file without reading it, and opens only a regular file,
// so that nothing waits on a FIFO or takes bytes from it before the module.
std::string whyUnreadable(const std::string& utf8);

// The path as the system's calls take it whatever its length: on Windows,
// where it would reach MAX_PATH, full and with the "\\?\" prefix (UNC paths
// as "\\?\UNC\..."); otherwise, and everywhere else, unchanged.
std::filesystem::path longPathForm(const std::filesystem::path& path);
} // namespace mpsdk::host
