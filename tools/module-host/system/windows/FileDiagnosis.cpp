#include "HostPlatform.h"

#include <windows.h>

#include "SystemWide.h"
#include <mpsdk/interfaces/SaveLock.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::system
{
namespace
{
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
    const std::wstring path = mpsdk::host::longPathForm(toSystemWide(utf8Path)).native();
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
    else
    {
        constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            if (GetLastError() == ERROR_SHARING_VIOLATION)
                return "the file is held open by another program that shares it with nobody";
        }
        else
        {
            // The range a save in place locks while it runs.
            OVERLAPPED range{};
            range.Offset = static_cast<DWORD>(gmpi_sdk::platform::saveLockOffset & 0xFFFFFFFFu);
            range.OffsetHigh = static_cast<DWORD>(gmpi_sdk::platform::saveLockOffset >> 32);
            const bool free = LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0,
                                         static_cast<DWORD>(gmpi_sdk::platform::saveLockLength), 0, &range);
            if (free)
                UnlockFileEx(file, 0, static_cast<DWORD>(gmpi_sdk::platform::saveLockLength), 0, &range);
            CloseHandle(file);
            if (!free)
                return "another save of this file is running";
        }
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
} // namespace module_host::system
