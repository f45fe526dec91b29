#include "HostPlatform.h"

#include <windows.h>

#include "SystemWide.h"

namespace module_host::platform
{
namespace
{
// A path longer than MAX_PATH reaches the wide calls only with the \\?\
// prefix, which takes a full path with backslashes.
std::wstring longPathForm(const std::wstring& path)
{
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring folderOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L".";
    return path.substr(0, separator == 0 ? 1 : separator);
}
} // namespace

std::string whySaveFails(const std::string& utf8Path, uint64_t bytes)
{
    const std::wstring path = longPathForm(toSystemWide(utf8Path));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        switch (GetLastError())
        {
        case ERROR_FILENAME_EXCED_RANGE:
            return "its name is too long for the system";
        case ERROR_ACCESS_DENIED:
            return "not allowed: a folder on its way may not be searched";
        case ERROR_PATH_NOT_FOUND:
            return "its folder does not exist";
        case ERROR_CANT_RESOLVE_FILENAME:
            return "its path is a loop of symbolic links";
        default:
            break;
        }
    }
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        return "it is a folder";
    }
    else if (attributes & FILE_ATTRIBUTE_READONLY)
    {
        return "the file is read-only";
    }
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(folderOf(path).c_str(), &available, nullptr, nullptr) && available.QuadPart < bytes)
        return "no space left on the disk";
    return {};
}

std::optional<uint64_t> memoryLeft()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return status.ullAvailVirtual < status.ullAvailPageFile ? status.ullAvailVirtual : status.ullAvailPageFile;
}

bool textModeWritesCrLf()
{
    return true;
}
} // namespace module_host::platform
