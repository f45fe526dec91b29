// Windows opens byte-string names in the ANSI code page, not UTF-8, so files
// are opened by the UTF-16 form of their name with the wide calls; a path
// that (with a temporary name beside it) would pass MAX_PATH is made full
// and given the \\?\ prefix. Text mode is kept (reads turn CR LF into LF
// and stop at 0x1A; writes turn LF into CR LF), and other programs may read,
// write and delete the file meanwhile.
//
// Saving writes the new content to a private file created exclusively in the
// target's folder: open without any sharing, so no other program can open it
// while it is written; private when it replaces a file (an access list for
// the saving user alone; a new file gets the folder's usual rights); and
// marked for deletion until just before the replace, so a killed save leaves
// nothing. It is flushed to the disk (FlushFileBuffers) and then put in the
// target's place in one step: ReplaceFileW for an existing file (which gives
// it the old file's attributes, access list and creation time: hidden stays
// hidden), and MoveFileExW with MOVEFILE_WRITE_THROUGH for a new one or when
// ReplaceFileW is refused. Before making its own, a save removes temporary
// files that earlier saves left (a kill in the short step between taking
// the mark off and the replace). A name that leads through a link (a
// reparse point, or a Unix link as Wine shows it) is saved at the file it
// leads to, so the link stays.
//
// Where that is impossible, the bytes are written into the existing file
// instead:
// - another program holds the file open without delete sharing
//   (FILE_SHARE_DELETE), so that no replace may touch it: writing in place
//   is what that program allowed by sharing write access, and it keeps
//   seeing the file it opened;
// - the target is not a disk file (a device such as NUL or CON): written
//   directly;
// - the target has more than one hard link: a replace would cut it off from
//   its other names, which would keep the old text;
// - the module runs under Wine: a replacing file would get Unix mode bits
//   that Wine makes from its access list (0750 for one granting the user
//   alone, readable by the group), never the old file's; written in place,
//   the file keeps its mode, owner, group and links.
// A disk file written in place takes one saver at a time: the save locks the
// same byte range as on POSIX (LockFileEx), waiting a bounded time. Its old
// bytes are first copied into a backup beside it (".NAME.TAG-backup"),
// created exclusively, private (under Wine made so that Wine gives it mode
// 0600), held open without any sharing while the save runs (so another save
// takes it for live, never for a leftover) and flushed; its first line is
// the same record as on POSIX, of the texts as they lie on disk. The free
// space must hold the growth (under Wine the whole new text, as the Unix
// file system below may copy on write). If a later step fails, the old
// bytes are written back, and the backup is removed once the new text or
// the old one is whole again. A leftover backup is judged by its record as
// on POSIX. Where no backup can be made, the save fails before the file is
// touched.
// Under Wine a new file gets its name by a hard link, which a Unix link to
// a missing file (which Wine does not show) refuses: the save then fails
// and the link stays, as on Windows.
// A read-only file is not written, as an open for writing would refuse it.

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
#include <optional>
#include <string>
#include <vector>

#include <mpsdk/platform/BackupRecord.h>
#include <mpsdk/utf8/Utf8Conversion.h>

#include "SaveTemporaries.h"

namespace gmpi_sdk::platform
{
struct InputFile
{
    std::FILE* stream;
};

namespace
{
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

// The UTF-8 path in the wide form the system opens by; false when it names
// no file: empty, holding a zero, or no UTF-8 text.
bool widePathOf(const std::string& utf8Path, std::wstring& wide)
{
    if (utf8Path.empty() || utf8Path.find('\0') != std::string::npos)
        return false;
    try
    {
        const std::u16string units = gmpi_sdk::utf8ToWide(utf8Path);
        wide = windows_save::longPathForm(std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size()));
        return true;
    }
    catch (...)
    {
        return false;
    }
}

using windows_save::folderOf;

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

// The file a name leads to, links followed: a symbolic link (a reparse
// point, or a Unix link as Wine shows it) stays, and the file it leads to
// is the one replaced. A name that leads to no file yet is kept.
std::wstring finalPathOf(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (length >= final.size())
    {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!disk || length == 0 || length >= final.size())
        return path;
    final.resize(length);
    return final;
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

bool rewind(HANDLE file)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

HANDLE duplicateOf(HANDLE file)
{
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return copy;
}

bool readAt(HANDLE file, unsigned long long offset, char* buffer, DWORD size, DWORD& got)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    got = 0;
    return ReadFile(file, buffer, size, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
}

bool writeAt(HANDLE file, unsigned long long offset, const char* bytes, DWORD size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, &at) && written == size;
}

// Copies everything from an offset of one file on (to its end) to an
// offset of another, feeding the digester where one is given; with no
// destination, only digests. Answers the bytes copied, or nothing when a
// call failed.
std::optional<unsigned long long> copyFrom(HANDLE from, unsigned long long fromOffset, HANDLE to,
                                           unsigned long long toOffset, TextDigester* digester)
{
    std::vector<char> buffer(1 << 20);
    unsigned long long done = 0;
    for (;;)
    {
        DWORD got = 0;
        if (!readAt(from, fromOffset + done, buffer.data(), static_cast<DWORD>(buffer.size()), got))
            return std::nullopt;
        if (got == 0)
            return done;
        if (to != INVALID_HANDLE_VALUE && !writeAt(to, toOffset + done, buffer.data(), got))
            return std::nullopt;
        if (digester)
            digester->add(buffer.data(), got);
        done += got;
    }
}

// The digest of the bytes as a text-mode write puts them on disk: each LF
// as CR LF.
TextDigest onDiskDigest(std::string_view bytes)
{
    TextDigester digester;
    size_t from = 0;
    for (size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', from))
    {
        digester.add(bytes.substr(from, lf - from));
        digester.add("\r\n");
        from = lf + 1;
    }
    digester.add(bytes.substr(from));
    return digester.result();
}

// The old text a save in place keeps while it writes: in a backup beside the
// file, open without any sharing for as long as the save runs (so another
// save takes it for live, never for a leftover), the old text from
// bodyOffset on. madeNow tells a backup this save made from a leftover it
// took up.
struct KeptText
{
    HANDLE backup = INVALID_HANDLE_VALUE;
    unsigned long long bodyOffset = 0;
    unsigned long long bodyLength = 0;
    bool madeNow = false;
    BackupRecord record;
};

constexpr DWORD backupAccess = GENERIC_READ | GENERIC_WRITE | DELETE;

// A new backup of the file's content, with its record, created exclusively
// under its own name and flushed. A save killed while it is written leaves
// it incomplete beside an untouched file, which the next save finds
// superseded.
KeptText makeBackup(HANDLE file, const std::wstring& backupPath, const TextDigest& newText)
{
    KeptText kept;
    const HANDLE copy = windows_save::createBackupFile(backupPath);
    if (copy == INVALID_HANDLE_VALUE)
        return kept;
    TextDigester digester;
    const std::optional<unsigned long long> copied = copyFrom(file, 0, copy, backupRecordLength, &digester);
    kept.record = {digester.result(), newText};
    const std::string record = backupRecordLine(kept.record);
    if (!copied || !writeAt(copy, 0, record.data(), static_cast<DWORD>(record.size())) || !FlushFileBuffers(copy))
    {
        const DWORD error = GetLastError();
        windows_save::removeWhenClosed(copy);
        CloseHandle(copy);
        SetLastError(error);
        return kept;
    }
    kept.backup = copy;
    kept.bodyOffset = backupRecordLength;
    kept.bodyLength = *copied;
    kept.madeNow = true;
    return kept;
}

// The backup that keeps a file's old text while it is written in place. A
// backup found beside the file that opens without sharing is a leftover
// (one another save holds cannot be opened so: that save runs, and this one
// stops), judged by its record against the file as it is now: a file that
// holds a whole text needs nothing from it; a file that is a mix keeps it,
// its old text being the last whole one; one that cannot be judged stays
// untouched and the save writes nothing.
KeptText keepOldText(HANDLE file, const std::wstring& backupPath, const TextDigest& newText)
{
    const HANDLE earlier =
        CreateFileW(backupPath.c_str(), backupAccess, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (earlier == INVALID_HANDLE_VALUE)
    {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return {}; // held by a save that runs (a sharing violation), or not to be opened
        return makeBackup(file, backupPath, newText);
    }
    char first[backupRecordLength];
    DWORD got = 0;
    const bool readable = readAt(earlier, 0, first, sizeof first, got);
    const std::optional<BackupRecord> record =
        readable ? parseBackupRecord(std::string_view(first, got)) : std::nullopt;
    const unsigned long long bodyOffset = record ? backupRecordLength : 0;
    TextDigester body;
    TextDigester now;
    const auto bodyLength = copyFrom(earlier, bodyOffset, INVALID_HANDLE_VALUE, 0, &body);
    const bool fileRead = copyFrom(file, 0, INVALID_HANDLE_VALUE, 0, &now).has_value();
    const LeftoverBackup verdict = readable && bodyLength && fileRead
                                       ? judgeLeftover(record, body.result(), now.result())
                                       : LeftoverBackup::undecidable;
    if (verdict == LeftoverBackup::keepsLastWholeText)
    {
        KeptText kept;
        kept.backup = earlier;
        kept.bodyOffset = bodyOffset;
        kept.bodyLength = *bodyLength;
        kept.record = *record;
        return kept;
    }
    const bool removed = verdict == LeftoverBackup::superseded && windows_save::removeWhenClosed(earlier);
    CloseHandle(earlier);
    if (!removed)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return {};
    }
    return makeBackup(file, backupPath, newText);
}

// Whether the disk has room for bytes more.
bool freeSpaceFor(const std::wstring& target, unsigned long long bytes)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folderOf(target).c_str(), &available, nullptr, nullptr))
        return true; // not known: the writes themselves check
    return available.QuadPart >= bytes;
}

// The free space a disk file of oldLength bytes needs to be written over
// with newLength bytes. Windows file systems write over the old bytes where
// they lie, so only the growth needs room. Under Wine the file lies on a
// Unix file system, which may copy every block it writes (btrfs, ZFS), and
// Windows calls cannot tell which: the whole new text must fit, with a
// margin for the file system's records of the new blocks, as a replace
// would need.
unsigned long long roomToRewrite(unsigned long long oldLength, unsigned long long newLength)
{
    if (windows_save::runsUnderWine())
        return newLength == 0 ? 0 : newLength + newLength / 32 + (256u << 10);
    return newLength > oldLength ? newLength - oldLength : 0;
}

// Writes the bytes into the existing file or device. A disk file keeps its
// old text in a backup until the new text is flushed, and gets it back from
// there when a step fails. One save at a time: the save's lock on the file
// keeps every other save of it out meanwhile.
bool writeInPlace(const std::wstring& target, std::string_view bytes, const SaveNames& names)
{
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        // A device may take writes without reads.
        const HANDLE device =
            CreateFileW(target.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            return false;
        if (GetFileType(device) == FILE_TYPE_DISK)
        {
            CloseHandle(device);
            return false; // no backup without reading the old text
        }
        return writeTextThrough(device, bytes, false);
    }
    if (GetFileType(file) != FILE_TYPE_DISK)
        return writeTextThrough(file, bytes, false);
    windows_save::removeStaleTemporaries(folderOf(target), names);
    if (!windows_save::lockForSaving(file))
    {
        CloseHandle(file);
        return false; // another save of this file runs: nothing written
    }

    const TextDigest newText = onDiskDigest(bytes);
    const std::wstring backupPath = windows_save::backupPathOf(target, names);
    KeptText kept = keepOldText(file, backupPath, newText);
    // The stream closes its handle; this one keeps the file for writing back.
    const HANDLE again = kept.backup == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : duplicateOf(file);
    const auto dropBackup = [&] {
        if (kept.madeNow)
            windows_save::removeWhenClosed(kept.backup);
        CloseHandle(kept.backup);
    };
    LARGE_INTEGER oldSize{};
    // Nothing is written without the room for all of it. A leftover taken up
    // then names this save's text, so that a crash after the text is whole
    // does not take the file for a mix.
    bool ready = again != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &oldSize) &&
                 freeSpaceFor(target, roomToRewrite(static_cast<unsigned long long>(oldSize.QuadPart), newText.length));
    if (ready && !kept.madeNow)
    {
        kept.record.newText = newText;
        const std::string record = backupRecordLine(kept.record);
        ready = kept.bodyOffset == backupRecordLength &&
                writeAt(kept.backup, 0, record.data(), static_cast<DWORD>(record.size())) &&
                FlushFileBuffers(kept.backup);
    }
    if (!ready || !rewind(file))
    {
        if (again != INVALID_HANDLE_VALUE)
            CloseHandle(again);
        if (kept.backup != INVALID_HANDLE_VALUE)
            dropBackup();
        CloseHandle(file);
        return false; // the file is untouched
    }
    // The lock stays with the duplicate while the stream writes.
    const bool written = writeTextThrough(file, bytes, true);
    // Written whole, or the old text back whole: the backup goes.
    bool whole = written;
    if (!written)
    {
        const auto copied = copyFrom(kept.backup, kept.bodyOffset, again, 0, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(kept.bodyLength);
        whole = copied && *copied == kept.bodyLength && SetFilePointerEx(again, end, nullptr, FILE_BEGIN) &&
                SetEndOfFile(again) && FlushFileBuffers(again);
    }
    if (whole)
        windows_save::removeWhenClosed(kept.backup);
    CloseHandle(kept.backup);
    CloseHandle(again);
    return written;
}

// ReplaceFileW with a backup name of our own, removed once the replace is
// done: without one, some implementations leave a backup of their own behind
// while another program still holds the old file. When the replace moved
// the old file to the backup name but could not move the new one in, the
// old file gets its name back.
bool replaceKeepingAttributes(const std::wstring& target, const std::wstring& replacement, const SaveNames& names)
{
    const std::wstring backup = windows_save::freshTemporaryPath(folderOf(target), names);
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

enum class NewName
{
    given,
    taken,   // by a name no Windows call shows
    noLinks, // a file system without hard links: the name is free
};

// Gives a new file its name under Wine without taking the name from
// anything: Wine shows no Unix link that leads to a missing file (not in
// its folder's listing either), and a rename onto the name would turn such
// a link into a regular file. A hard link to the new file is refused where
// the name is taken; the temporary name then goes. On a file system without
// hard links (which has no symbolic links either) an exclusive create tells
// whether the name is free.
NewName nameNewFileUnderWine(const std::wstring& target, const std::wstring& temporary)
{
    if (CreateHardLinkW(target.c_str(), temporary.c_str(), nullptr))
    {
        DeleteFileW(temporary.c_str());
        return NewName::given;
    }
    const HANDLE probe = CreateFileW(target.c_str(), 0, shareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return NewName::taken;
    CloseHandle(probe);
    return NewName::noLinks; // the empty file there is replaced next
}

enum class Replaced
{
    done,
    failed,
    impossible, // refused by another program's sharing or by the folder
};

Replaced replaceAtomically(const std::wstring& target, bool exists, std::string_view bytes, const SaveNames& names)
{
    const std::wstring folder = folderOf(target);
    windows_save::removeStaleTemporaries(folder, names);
    std::wstring temporary;
    const HANDLE handle = windows_save::createPrivateFile(folder, exists, names, temporary);
    if (handle == INVALID_HANDLE_VALUE)
        return exists && GetLastError() == ERROR_ACCESS_DENIED ? Replaced::impossible : Replaced::failed;
    // The stream closes its handle; this one keeps the file (and its
    // deletion mark) until the mark is taken off.
    const HANDLE kept = duplicateOf(handle);
    bool written = kept != INVALID_HANDLE_VALUE && writeTextThrough(handle, bytes, true);
    if (kept == INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    written = written && windows_save::keepFile(kept);
    if (kept != INVALID_HANDLE_VALUE)
        CloseHandle(kept);
    if (!written)
    {
        DeleteFileW(temporary.c_str());
        return Replaced::failed;
    }

    // The old file's visible attributes, given again after the replace
    // where the replace itself did not carry them (MoveFileExW, and
    // ReplaceFileW implementations that only rename).
    constexpr DWORD carried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD oldAttributes = exists ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    const auto carryAttributes = [&] {
        const DWORD now = GetFileAttributesW(target.c_str());
        if (oldAttributes != INVALID_FILE_ATTRIBUTES && now != INVALID_FILE_ATTRIBUTES &&
            (now & carried) != (oldAttributes & carried))
            SetFileAttributesW(target.c_str(), (now & ~carried) | (oldAttributes & carried));
        return Replaced::done;
    };
    if (exists && replaceKeepingAttributes(target, temporary, names))
        return carryAttributes();
    if (!exists && windows_save::runsUnderWine())
    {
        switch (nameNewFileUnderWine(target, temporary))
        {
        case NewName::given:
            return Replaced::done;
        case NewName::taken:
            DeleteFileW(temporary.c_str());
            return Replaced::failed;
        case NewName::noLinks:
            break;
        }
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return carryAttributes();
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

bool replaceFileContent(const std::string& utf8Path, std::string_view bytes, const SaveNames& names) noexcept
{
    try
    {
        std::wstring target;
        if (!names.usable() || !widePathOf(utf8Path, target))
            return false;
        target = finalPathOf(target);
        const TargetKind kind = kindOf(target);
        switch (kind)
        {
        case TargetKind::folder:
        case TargetKind::readOnly:
        case TargetKind::unknown:
            return false;
        case TargetKind::inPlaceOnly:
            return writeInPlace(target, bytes, names);
        case TargetKind::replaceable:
            // Under Wine a replacing file gets Unix mode bits made from its
            // access list, never the old file's: written in place, the file
            // keeps its mode, owner, group and links.
            if (windows_save::runsUnderWine())
                return writeInPlace(target, bytes, names);
            break;
        case TargetKind::missing:
            break;
        }
        switch (replaceAtomically(target, kind == TargetKind::replaceable, bytes, names))
        {
        case Replaced::done:
            return true;
        case Replaced::impossible:
            return writeInPlace(target, bytes, names);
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
} // namespace gmpi_sdk::platform
