/*
 * Gives a path too long for the plain Windows calls its full, prefixed form; one that cannot be
 * resolved comes back unchanged.
 */
#include <mpsdk/host/Utf8Paths.h>

#include <windows.h>

#include <string>

namespace mpsdk::host
{
std::filesystem::path longPathForm(const std::filesystem::path& path)
{
    const std::wstring& text = path.native();
    if (text.size() < MAX_PATH || text.rfind(L"\\\\?\\", 0) == 0)
        return path;
    // The prefix switches off the system's own resolving of relative parts, so the path is made
    // full first. This size counts the terminator, the length below does not.
    const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    // \\server\share\a becomes \\?\UNC\server\share\a, and C:\a becomes \\?\C:\a.
    if (full.rfind(L"\\\\", 0) == 0)
        return std::filesystem::path(L"\\\\?\\UNC\\" + full.substr(2));
    return std::filesystem::path(L"\\\\?\\" + full);
}
} // namespace mpsdk::host
