/*
 * Explains after the fact why a file could not be saved, and tells how much memory is left, by
 * asking the system about its present state. The path is first brought to its long form, then its
 * attributes are read, and only if these give no reason is the free space of its folder compared
 * with the size wanted. An empty text means that no reason was found.
 */
#include "HostPlatform.h"

#include <windows.h>

#include "SystemWide.h"
#include <mpsdk/platform/windows/LongPathForm.h>

namespace module_host::platform
{
namespace
{
// Gives "d\e" for "d\e\f.txt", "." for a bare name, and keeps the separator itself for "\f.txt",
// where the folder is the root.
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
    const std::wstring path = ::platform::windows_paths::longPathForm(toSystemWide(utf8Path));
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
        // A file that does not exist yet ends here too; that is no obstacle to a save, so the disk
        // space is looked at next.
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
    // An allocation needs both address space and memory the system can commit, so the smaller of
    // the two is the limit.
    return status.ullAvailVirtual < status.ullAvailPageFile ? status.ullAvailVirtual : status.ullAvailPageFile;
}

bool textModeWritesCrLf()
{
    return true;
}
} // namespace module_host::platform
