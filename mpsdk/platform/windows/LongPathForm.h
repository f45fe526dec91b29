#pragma once

// Paths past MAX_PATH for the wide Windows calls.

#include <windows.h>

#include <string>

namespace gmpi_sdk::platform::windows_paths
{
// The path as the wide calls take it past MAX_PATH: full, with the "\\?\"
// prefix, where it plus room more units would reach MAX_PATH; unchanged
// where it is short enough or has the prefix already.
inline std::wstring longPathForm(const std::wstring& path, size_t room = 0)
{
    if (path.size() + room < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
} // namespace gmpi_sdk::platform::windows_paths
