#include "SaveTemporaries.h"


#include "LongPathForm.h"
#include <mpsdk/interfaces/SaveLock.h>
#include <mpsdk/platform/TemporaryName.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace gmpi_sdk::platform::windows_save
{
namespace
{
constexpr wchar_t temporarySuffix[] = L".tmp";
constexpr size_t suffixLength = sizeof temporarySuffix / sizeof(wchar_t) - 1;
constexpr size_t uniqueLength = 16;
// Room kept for a temporary name beside a path, whatever its tag.
constexpr size_t temporaryRoom = 1 + 64 + uniqueLength + suffixLength;

// The tag's ASCII letters as wide units.
std::wstring wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}
// 100-nanosecond steps in ten minutes.
constexpr unsigned long long staleAfter = 10ull * 60 * 10'000'000;

std::wstring joined(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        return folder + L'\\' + name;
    return folder + name;
}

bool processRuns(DWORD process)
{
    const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    if (!handle)
        return GetLastError() == ERROR_ACCESS_DENIED; // it runs, under someone else
    // A process handle is signalled once the process has ended, so a wait of zero milliseconds
    // times out only while it runs.
    const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return running;
}

// The handle needs DELETE access, which is why createPrivateFile asks for it beside GENERIC_WRITE.
bool markForDeletion(HANDLE file, bool remove)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

unsigned long long asNumber(const FILETIME& time)
{
    // Joined into 64 bits because staleAfter, 6,000,000,000 steps, does not fit in the low half
    // alone.
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
} // namespace

std::wstring longPathForm(const std::wstring& path)
{
    // The room is 1 + 15 + 16 + 4 = 36 units, so with MAX_PATH at 260 a path of 223 units stays as
    // it is and one of 224 is converted.
    return windows_paths::longPathForm(path, temporaryRoom);
}

std::wstring folderOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L".";
    // A root keeps its separator: "C:\a.txt" gives "C:\", since "C:" alone would mean the current
    // folder of that drive.
    if (separator == 0 || (separator == 2 && path[1] == L':') ||
        (path.rfind(L"\\\\?\\", 0) == 0 && separator == 6 && path[5] == L':'))
        return path.substr(0, separator + 1); // a root: "\", "C:\" or "\\?\C:\"
    return path.substr(0, separator);
}

std::wstring freshTemporaryPath(const std::wstring& folder, const SaveNames& names)
{
    static unsigned long long sequence = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const unsigned long long mixed =
        static_cast<unsigned long long>(now.QuadPart) ^ (++sequence * 0x9E3779B97F4A7C15ull);
    wchar_t unique[uniqueLength + 1];
    swprintf(unique, uniqueLength + 1, L"%08lx%08lx", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>((mixed ^ (mixed >> 32)) & 0xFFFFFFFFu));
    return joined(folder, wide(names.temporaryPrefix()) + unique + temporarySuffix);
}

namespace
{
// The access a private file of a save is made with, built once (the
// process's user does not change) into storage that outlives its use.
//
// On Windows: a protected list granting the process's user alone all access,
// nothing inherited.
//
// Under Wine the list is not kept as such: Wine turns it into the Unix mode
// bits of the file it creates, and an entry for the process's own user
// becomes the bits of the user and of the file's group alike (0750 for all
// access), so that a private text would be readable by the group. An entry
// for the descriptor's owner where that owner is not the process's user
// becomes the user's bits alone: so the descriptor names a stand-in owner
// (CREATOR OWNER, never any process's user) and grants it reading and
// writing, which Wine makes 0600. Wine keeps the file as the process's own
// and checks no access list on opening files, so the saving process opens
// it again as before. Should a Wine read this list otherwise, it names no
// group and not everyone, so it can only give fewer bits, never more.
struct PrivateAccess
{
    // Points into list once built, so the object must stay in place while the descriptor is used.
    SECURITY_DESCRIPTOR descriptor{};
    std::vector<unsigned char> user;
    std::vector<unsigned char> list;

    bool build()
    {
        PSID grantee = nullptr;
        if (runsUnderWine())
        {
            DWORD size = SECURITY_MAX_SID_SIZE;
            user.resize(size);
            if (!CreateWellKnownSid(WinCreatorOwnerSid, nullptr, user.data(), &size))
                return false;
            grantee = user.data();
        }
        else
        {
            HANDLE token = nullptr;
            if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
                return false;
            DWORD size = 0;
            GetTokenInformation(token, TokenUser, nullptr, 0, &size);
            user.resize(size);
            const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
            CloseHandle(token);
            if (!known)
                return false;
            grantee = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        }
        const DWORD access = runsUnderWine() ? FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE : FILE_ALL_ACCESS;
        list.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(grantee));
        const auto acl = reinterpret_cast<PACL>(list.data());
        return InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) &&
               AddAccessAllowedAce(acl, ACL_REVISION, access, grantee) &&
               InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               (!runsUnderWine() || SetSecurityDescriptorOwner(&descriptor, grantee, FALSE)) &&
               SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
               SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
};

// The private access, or null where it could not be built.
SECURITY_DESCRIPTOR* privateAccess()
{
    static PrivateAccess access;
    static const bool built = access.build();
    return built ? &access.descriptor : nullptr;
}
} // namespace

bool runsUnderWine()
{
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

HANDLE createPrivateFile(const std::wstring& folder, bool ownerOnly, const SaveNames& names, std::wstring& path)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (ownerOnly)
    {
        attributes.lpSecurityDescriptor = privateAccess();
        if (!attributes.lpSecurityDescriptor)
        {
            SetLastError(ERROR_INVALID_SECURITY_DESCR);
            return INVALID_HANDLE_VALUE; // never made wider than asked
        }
    }

    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 64 && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS; ++attempt)
    {
        path = freshTemporaryPath(folder, names);
        file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (file != INVALID_HANDLE_VALUE)
        markForDeletion(file, true); // where the file system cannot, the save removes it itself
    SetLastError(error);
    return file;
}

HANDLE createBackupFile(const std::wstring& path)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, privateAccess(), FALSE};
    if (!attributes.lpSecurityDescriptor)
    {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &attributes, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
}

bool keepFile(HANDLE file)
{
    return markForDeletion(file, false);
}

bool removeWhenClosed(HANDLE file)
{
    return markForDeletion(file, true);
}

bool isTemporaryName(const std::wstring& name, const SaveNames& names)
{
    return hasTemporaryPattern<wchar_t>(name, wide(names.temporaryPrefix()), temporarySuffix, uniqueLength);
}

bool lockForSaving(HANDLE file)
{
    const ULONGLONG start = GetTickCount64();
    for (;;)
    {
        OVERLAPPED range{};
        range.Offset = static_cast<DWORD>(saveLockOffset & 0xFFFFFFFFu);
        range.OffsetHigh = static_cast<DWORD>(saveLockOffset >> 32);
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       static_cast<DWORD>(saveLockLength), 0, &range))
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            return true; // no locks here: the backup opened without sharing is the only guard
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return false;
        if (GetTickCount64() - start >= static_cast<ULONGLONG>(saveLockWaitMilliseconds))
        {
            SetLastError(ERROR_LOCK_VIOLATION);
            return false;
        }
        Sleep(5);
    }
}

void removeStaleTemporaries(const std::wstring& folder, const SaveNames& names)
{
    const std::wstring prefix = wide(names.temporaryPrefix());
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(joined(folder, prefix + L"*" + temporarySuffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    do
    {
        const std::wstring name = found.cFileName;
        if (!isTemporaryName(name, names) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const auto maker = static_cast<DWORD>(std::wcstoul(name.substr(prefix.size(), 8).c_str(), nullptr, 16));
        const bool old = asNumber(now) > asNumber(found.ftLastWriteTime) + staleAfter;
        // A save still running holds its file open without sharing: the
        // delete then fails and the file stays.
        if (old || !processRuns(maker))
            DeleteFileW(joined(folder, name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::wstring backupPathOf(const std::wstring& file, const SaveNames& names)
{
    const size_t separator = file.find_last_of(L"\\/");
    const size_t start = separator == std::wstring::npos ? 0 : separator + 1;
    return file.substr(0, start) + L"." + file.substr(start) + L"." + wide(names.tag) + L"-backup";
}
} // namespace gmpi_sdk::platform::windows_save
