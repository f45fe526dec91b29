// Windows opens byte-string names in the ANSI code page, not UTF-8, so the
// UTF-8 path is converted to UTF-16 and opened with the wide calls. Text mode
// is kept (reads turn CR LF into LF and stop at 0x1A; writes turn LF into
// CR LF), and other programs may read, write and delete the file meanwhile.
//
// Saving writes the new content to a new file created exclusively in the
// target's folder, flushes it to the disk (FlushFileBuffers), and then puts
// it in the target's place in one step: ReplaceFileW for an existing file
// (which keeps the old file's attributes, security and creation time), and
// MoveFileExW with MOVEFILE_WRITE_THROUGH for a new one or when ReplaceFileW
// is refused.
//
// Where that is impossible, the bytes are written into the existing file
// instead, every step still checked and flushed before success is answered:
// - another program holds the file open without delete sharing
//   (FILE_SHARE_DELETE), so that no replace may touch it: writing in place
//   is what that program allowed by sharing write access, and it keeps
//   seeing the file it opened;
// - the target is not a disk file (a device such as NUL or CON);
// - the target has more than one hard link: a replace would cut it off from
//   its other names, which would keep the old text;
// - the folder allows no new file while the file itself may be written.
// Symbolic links are not followed by the replace: a link named as the target
// is written through in place, so it stays a link.

#include <mpsdk/platform/Utf8File.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include <mpsdk/utf8/Utf8Conversion.h>

namespace platform
{
struct InputFile
{
    std::FILE* stream;
};

namespace
{
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

// The path in wide form; false when it names no file (empty, a zero byte,
// not UTF-8).
bool widePathOf(const std::string& utf8Path, std::wstring& wide)
{
    if (utf8Path.empty() || utf8Path.find('\0') != std::string::npos)
        return false;
    try
    {
        const std::u16string units = gmpi_sdk::utf8ToWide(utf8Path);
        wide.assign(reinterpret_cast<const wchar_t*>(units.data()), units.size());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

std::wstring folderOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L".";
    if (separator == 0 || (separator == 2 && path[1] == L':'))
        return path.substr(0, separator + 1); // a root: "\" or "C:\"
    return path.substr(0, separator);
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes the bytes from the handle's position through a text-mode stream,
// which turns LF into CR LF, and flushes the stream. A disk file is then cut
// where the bytes end (an old, longer content loses its tail only now) and
// flushed to the disk. The handle is closed in every case.
bool writeTextThrough(HANDLE handle, std::string_view bytes, bool diskFile)
{
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (descriptor < 0)
    {
        CloseHandle(handle);
        return false;
    }
    std::FILE* stream = _fdopen(descriptor, "wt");
    if (!stream)
    {
        _close(descriptor);
        return false;
    }
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    written = written && std::fflush(stream) == 0;
    if (diskFile)
        written = written && SetEndOfFile(handle) && FlushFileBuffers(handle);
    return std::fclose(stream) == 0 && written;
}

// The target as it is now: whether it exists, whether it may be replaced
// by another file, or is a folder.
enum class TargetKind
{
    missing,
    replaceable, // a plain disk file with one link
    inPlaceOnly, // a device, a file with several links, a symbolic link
    folder,
    readOnly,    // marked read-only: not written, as an open for writing would refuse
    unknown,     // cannot be looked at: the save fails
};

TargetKind kindOf(const std::wstring& target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return TargetKind::missing;
        // Devices have no attributes of their own; they are opened below.
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return TargetKind::unknown;
    }
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        return TargetKind::folder;
    }
    else if (attributes & FILE_ATTRIBUTE_READONLY)
    {
        return TargetKind::readOnly;
    }
    else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    {
        return TargetKind::inPlaceOnly;
    }

    const HANDLE handle = CreateFileW(target.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return attributes == INVALID_FILE_ATTRIBUTES ? TargetKind::unknown : TargetKind::replaceable;
    TargetKind kind = TargetKind::replaceable;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK)
        kind = TargetKind::inPlaceOnly;
    else if (GetFileInformationByHandle(handle, &information) && information.nNumberOfLinks > 1)
        kind = TargetKind::inPlaceOnly;
    CloseHandle(handle);
    return kind;
}

bool writeInPlace(const std::wstring& target, std::string_view bytes)
{
    const HANDLE handle =
        CreateFileW(target.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    return writeTextThrough(handle, bytes, GetFileType(handle) == FILE_TYPE_DISK);
}

// A name in the folder that no file has now: .textfile-<purpose>-<hex>.tmp.
std::wstring unusedName(const std::wstring& folder, const wchar_t* purpose)
{
    static unsigned long long sequence = 0;
    std::wstring name;
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        const unsigned long long mixed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 40) ^
                                         static_cast<unsigned long long>(now.QuadPart) ^
                                         (++sequence * 0x9E3779B97F4A7C15ull);
        wchar_t unique[17];
        swprintf(unique, 17, L"%016llx", mixed);
        name = folder;
        if (!name.empty() && name.back() != L'\\' && name.back() != L'/')
            name += L'\\';
        name += std::wstring(L".textfile-") + purpose + L"-" + unique + L".tmp";
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
            break;
    }
    return name;
}

// A new file in the folder under a name no other file has, created
// exclusively (CREATE_NEW); INVALID_HANDLE_VALUE with the system's error
// when none could be made.
HANDLE createTemporary(const std::wstring& folder, std::wstring& name)
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        name = unusedName(folder, L"save");
        const HANDLE handle =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// ReplaceFileW with a backup name of our own, removed once the replace is
// done: without one, some implementations leave a backup of their own behind
// while another program still holds the old file. When the replace moved
// the old file to the backup name but could not move the new one in, the
// old file gets its name back.
bool replaceKeepingAttributes(const std::wstring& target, const std::wstring& replacement)
{
    const std::wstring backup = unusedName(folderOf(target), L"old");
    if (ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr))
    {
        // Held open by another program (with delete sharing), the old file
        // goes when that program closes it.
        DeleteFileW(backup.c_str());
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    SetLastError(error);
    return false;
}

bool refusedBySharingOrAccess(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

enum class Replaced
{
    done,
    failed,
    impossible, // refused by another program's sharing or by the folder
};

Replaced replaceAtomically(const std::wstring& target, bool exists, std::string_view bytes)
{
    std::wstring temporary;
    const HANDLE handle = createTemporary(folderOf(target), temporary);
    if (handle == INVALID_HANDLE_VALUE)
        return exists && GetLastError() == ERROR_ACCESS_DENIED ? Replaced::impossible : Replaced::failed;
    if (!writeTextThrough(handle, bytes, true))
    {
        DeleteFileW(temporary.c_str());
        return Replaced::failed;
    }

    if (exists && replaceKeepingAttributes(target, temporary))
        return Replaced::done;
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Replaced::done;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return exists && refusedBySharingOrAccess(error) ? Replaced::impossible : Replaced::failed;
}
} // namespace

InputFile* openInputFile(const std::string& utf8Path, int64_t& length) noexcept
{
    std::wstring widePath;
    if (!widePathOf(utf8Path, widePath))
        return nullptr;

    // Text mode stated, so that a changed process-wide default (_fmode)
    // cannot switch it to binary.
    std::FILE* stream = _wfsopen(widePath.c_str(), L"rt", _SH_DENYNO);
    if (!stream)
        return nullptr;
    // Only a disk file is read: a device (CON, NUL) or a pipe is refused.
    struct _stat64 status;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetFileType(handle) != FILE_TYPE_DISK || _fstat64(_fileno(stream), &status) != 0 ||
        (status.st_mode & _S_IFMT) != _S_IFREG)
    {
        std::fclose(stream);
        return nullptr;
    }
    InputFile* file = new (std::nothrow) InputFile{stream};
    if (!file)
    {
        std::fclose(stream);
        return nullptr;
    }
    length = static_cast<int64_t>(status.st_size);
    return file;
}

int64_t readInputFile(InputFile& file, char* buffer, size_t size) noexcept
{
    const size_t got = std::fread(buffer, 1, size, file.stream);
    if (got < size && std::ferror(file.stream))
        return -1;
    return static_cast<int64_t>(got);
}

void closeInputFile(InputFile* file) noexcept
{
    if (!file)
        return;
    std::fclose(file->stream);
    delete file;
}

bool replaceFileContent(const std::string& utf8Path, std::string_view bytes) noexcept
{
    try
    {
        std::wstring target;
        if (!widePathOf(utf8Path, target))
            return false;
        const TargetKind kind = kindOf(target);
        switch (kind)
        {
        case TargetKind::folder:
        case TargetKind::readOnly:
        case TargetKind::unknown:
            return false;
        case TargetKind::inPlaceOnly:
            return writeInPlace(target, bytes);
        case TargetKind::missing:
        case TargetKind::replaceable:
            break;
        }
        switch (replaceAtomically(target, kind == TargetKind::replaceable, bytes))
        {
        case Replaced::done:
            return true;
        case Replaced::impossible:
            return writeInPlace(target, bytes);
        case Replaced::failed:
            break;
        }
        return false;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace platform
