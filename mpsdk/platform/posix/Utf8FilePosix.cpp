// POSIX file names are byte strings, so a UTF-8 path is passed unchanged.
// Text mode and binary mode are the same here: no line-end translation.
//
// A save opens the target's folder once and does every step relative to it
// (openat, linkat, renameat, unlinkat, fsync of the folder), so a path the
// system can open can be saved, however little room PATH_MAX leaves for a
// temporary name, and the folder cannot change under the save. A symbolic
// link stays a link: the file it leads to is replaced.
//
// The new text goes to a private file of the folder: unnamed (O_TMPFILE)
// where the file system allows, so that a crash before the replace leaves
// nothing; otherwise a temporary file created exclusively. Either is made
// without access for group and others (or with the target's own bits, where
// they are narrower) and locked. Once written, it takes the old file's owner,
// group and mode where the file system and the process allow (best effort:
// where they do not, it keeps the narrower rights it was made with), is
// synced, receives a temporary name if it had none, and is renamed over the
// target; then the folder is synced. A new file is made with the usual mode
// under the umask. Before making its own, a save removes the temporary files
// of earlier saves that ended without cleaning up (killed, powered off).
//
// The answer follows what is on disk. Before the rename, any failure removes
// the temporary file and answers false: the old file is as it was. Once the
// rename has happened, the target holds the new text and the answer is true,
// even when the folder sync after it fails: the new name is then visible to
// everyone, though a power cut could still undo it.
//
// Where a replace is impossible or would change what the name means, the
// bytes are written into the existing file instead:
// - the target is not a regular file (a device such as /dev/null, a FIFO):
//   written directly, every step checked and synced;
// - the target has more than one hard link, or the rename onto it is refused
//   (a sticky folder owned by someone else): the old bytes are first copied
//   into a backup beside it (".NAME.textfile-backup", private, synced), the
//   file is written in place, and the backup is removed after the new text
//   is synced. If a step fails, the old bytes are written back from the
//   backup; only when that fails too does the backup stay. A crash leaves the
//   target whole or the backup whole; the next save treats such a backup as
//   the old text it keeps while writing, and removes it when done. Where no
//   backup can be made (no space, a folder that allows no new file), the
//   save fails before the target is touched.
// A folder that keeps every name once made (append-only, immutable) refuses
// the save before anything is written, as no temporary file could be removed
// from it again.
//
// A file the process may not write (such as one without write permission) is
// not replaced, even where the folder would allow it: a save fails there as
// an open for writing would. A text longer than the process's file-size limit
// is refused before anything is written: writing past it would raise
// SIGXFSZ, which ends the process.

#include <mpsdk/platform/Utf8File.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include "SaveTemporaries.h"

namespace platform
{
struct InputFile
{
    int descriptor;
};

namespace
{
using posix_save::Descriptor;

// The most bytes one read or write call is asked for; some systems refuse
// counts of 2 GiB and more.
constexpr size_t largestTransfer = size_t{1} << 30;
// Symbolic links followed before a name counts as a loop, as the system does.
constexpr int mostLinks = 40;

bool usablePath(const std::string& utf8Path)
{
    // A zero byte would silently cut the name short.
    return !utf8Path.empty() && utf8Path.find('\0') == std::string::npos;
}

// A folder's descriptor: readable where allowed (a folder is synced through
// it), else only a handle on the place (O_PATH), which cannot be synced.
Descriptor openFolder(int base, const std::string& path)
{
    Descriptor folder(::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#if defined(O_PATH)
    if (!folder.valid() && errno == EACCES)
        folder = Descriptor(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
#endif
    return folder;
}

// A path's folder and its last part.
struct PathParts
{
    std::string folder;
    std::string name;
};

PathParts splitPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a save replaces: its folder, open, and its name there. Symbolic
// links in the last part are followed (folders on the way are resolved by
// the system), so that the file is replaced and the link kept; a link to a
// missing file leads to that file's name, which a save then creates.
struct SaveTarget
{
    Descriptor folder;
    std::string name;
};

// The link's own text, or nothing when the name is not a symbolic link.
std::optional<std::string> linkText(int folder, const std::string& name)
{
    std::vector<char> text(256);
    for (;;)
    {
        const ssize_t got = ::readlinkat(folder, name.c_str(), text.data(), text.size());
        if (got < 0)
            return std::nullopt;
        if (static_cast<size_t>(got) < text.size())
            return std::string(text.data(), static_cast<size_t>(got));
        text.resize(text.size() * 2);
    }
}

bool findTarget(const std::string& path, SaveTarget& target)
{
    PathParts parts = splitPath(path);
    target.name = std::move(parts.name);
    target.folder = openFolder(AT_FDCWD, parts.folder);
    for (int hop = 0; target.folder.valid() && !target.name.empty(); ++hop)
    {
        const std::optional<std::string> next = linkText(target.folder.get(), target.name);
        if (!next)
            return true;
        if (hop == mostLinks || next->empty())
            return false; // a loop of links, or an empty link
        parts = splitPath(*next);
        target.name = std::move(parts.name);
        if (next->find('/') != std::string::npos)
            target.folder = openFolder(target.folder.get(), parts.folder);
    }
    return false;
}

bool withinFileSizeLimit(unsigned long long size)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return size <= static_cast<unsigned long long>(limit.rlim_cur);
}

bool writeAll(int descriptor, std::string_view bytes)
{
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t written = ::write(descriptor, next, left < largestTransfer ? left : largestTransfer);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Copies length bytes from the start of one file to the start of another.
bool copyFromStart(int from, int to, unsigned long long length)
{
    if (lseek(from, 0, SEEK_SET) != 0 || lseek(to, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> buffer(static_cast<size_t>(length < (1u << 20) ? length : (1u << 20)) + 1);
    unsigned long long left = length;
    while (left > 0)
    {
        const size_t wanted = static_cast<size_t>(left < buffer.size() ? left : buffer.size());
        const ssize_t got = ::read(from, buffer.data(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(got))))
            return false;
        left -= static_cast<unsigned long long>(got);
    }
    return true;
}

// Reserves the blocks for length bytes after offset without changing the
// file's length, so that a failed write leaves no zeros behind. A file system
// that cannot reserve answers as if it had: the write itself then checks.
bool reserveSpace(int descriptor, unsigned long long offset, unsigned long long length)
{
#if defined(__linux__)
    if (length == 0 ||
        fallocate(descriptor, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0)
        return true;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
#else
    (void)descriptor;
    (void)offset;
    (void)length;
    return true;
#endif
}

// Gives a new file the old one's owner, group and mode where the file system
// and the process allow. Owner and group first, as a change of owner clears
// the set-user-ID bits that the mode then restores. A process that may not
// give the file away keeps it as its own, with the old group where allowed.
// Nothing here fails a save: the file then keeps the narrower rights it was
// made with.
void carryOwnerAndMode(int file, const struct stat& old)
{
    if (fchown(file, old.st_uid, old.st_gid) != 0)
        (void)fchown(file, static_cast<uid_t>(-1), old.st_gid);
    (void)fchmod(file, old.st_mode & 07777);
}

// The rights a private file is made with: none for group and others, and no
// more than the old file's own.
mode_t privateMode(const struct stat& old)
{
    return old.st_mode & 0600;
}

// Writes the bytes, then cuts the file to them, and syncs.
bool writeFromStart(int file, std::string_view bytes, unsigned long long oldLength)
{
    if (lseek(file, 0, SEEK_SET) != 0)
        return false;
    const bool reserved = bytes.size() <= oldLength || reserveSpace(file, oldLength, bytes.size() - oldLength);
    return reserved && writeAll(file, bytes) && ftruncate(file, static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(file) == 0;
}

// Writes the bytes into a device or FIFO, checking every step.
bool writeIntoDevice(int folder, const std::string& name, std::string_view bytes)
{
    // Non-blocking open: a FIFO without a reader fails at once instead of
    // waiting for one. Writes then block as usual.
    Descriptor device(::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!device.valid())
        return false;
    struct stat status;
    const int flags = fcntl(device.get(), F_GETFL);
    if (fstat(device.get(), &status) != 0 || S_ISDIR(status.st_mode) || S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(device.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    // Devices and FIFOs have nothing to sync.
    const bool written =
        writeAll(device.get(), bytes) && (::fsync(device.get()) == 0 || errno == EINVAL || errno == EROFS);
    return device.closeChecked() && written;
}

// The backup that keeps a file's old text while it is written in place:
// either one left by an earlier save that did not end (it holds the text
// that save found, the last one saved whole), or a new copy of the file.
// Answers an invalid descriptor when there is none and none can be made.
Descriptor keepOldText(int folder, const std::string& backupName, int file, const struct stat& old)
{
    Descriptor earlier(::openat(folder, backupName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (earlier.valid())
    {
        struct stat status;
        // Another save running right now holds its lock: this one stops.
        if (fstat(earlier.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            flock(earlier.get(), LOCK_EX | LOCK_NB) != 0)
            return Descriptor();
        return earlier;
    }
    if (errno != ENOENT)
        return Descriptor();

    std::string temporary;
    Descriptor copy = posix_save::createPrivateFile(folder, privateMode(old), temporary);
    if (!copy.valid())
        return copy;
    const auto length = static_cast<unsigned long long>(old.st_size);
    bool kept = reserveSpace(copy.get(), 0, length) && copyFromStart(file, copy.get(), length);
    if (kept)
        carryOwnerAndMode(copy.get(), old);
    kept = kept && ::fsync(copy.get()) == 0;
    if (kept && temporary.empty())
    {
        // Unnamed: its first name is the backup's, which must still be free.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", copy.get());
        kept = ::linkat(AT_FDCWD, self, folder, backupName.c_str(), AT_SYMLINK_FOLLOW) == 0;
#if defined(AT_EMPTY_PATH)
        if (!kept && errno == ENOENT)
            kept = ::linkat(copy.get(), "", folder, backupName.c_str(), AT_EMPTY_PATH) == 0;
#endif
    }
    else if (kept)
    {
        kept = ::renameat(folder, temporary.c_str(), folder, backupName.c_str()) == 0;
    }
    if (kept && posix_save::syncFolder(folder))
        return copy;
    if (!temporary.empty())
        ::unlinkat(folder, temporary.c_str(), 0);
    ::unlinkat(folder, backupName.c_str(), 0);
    return Descriptor();
}

// Writes the bytes over the existing regular file, its old text kept in a
// backup beside it until the new text is synced, and written back from it
// when a step fails.
bool writeInPlaceWithBackup(int folder, const std::string& name, std::string_view bytes)
{
    if (posix_save::folderKeepsItsNames(folder))
        return false;
    posix_save::removeStaleTemporaries(folder);
    Descriptor file(::openat(folder, name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat old;
    const int flags = file.valid() ? fcntl(file.get(), F_GETFL) : -1;
    if (!file.valid() || fstat(file.get(), &old) != 0 || !S_ISREG(old.st_mode) || flags < 0 ||
        fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    if (!withinFileSizeLimit(bytes.size()))
        return false;

    const std::string backupName = posix_save::backupNameOf(name);
    Descriptor backup = keepOldText(folder, backupName, file.get(), old);
    if (!backup.valid())
        return false; // the file is untouched
    struct stat kept;
    if (fstat(backup.get(), &kept) != 0)
        return false;

    if (writeFromStart(file.get(), bytes, static_cast<unsigned long long>(old.st_size)) && file.closeChecked())
    {
        ::unlinkat(folder, backupName.c_str(), 0);
        posix_save::syncFolder(folder);
        return true;
    }
    // The old text goes back; the backup stays only when that fails too.
    const bool restored =
        file.valid() && copyFromStart(backup.get(), file.get(), static_cast<unsigned long long>(kept.st_size)) &&
        ftruncate(file.get(), kept.st_size) == 0 && ::fsync(file.get()) == 0;
    if (restored)
    {
        ::unlinkat(folder, backupName.c_str(), 0);
        posix_save::syncFolder(folder);
    }
    return false;
}

enum class Replaced
{
    done,
    failed,
    impossible, // the folder refused the rename: write in place
};

// The new content in a private file of the folder, then renamed over the
// target.
Replaced replaceAtomically(int folder, const std::string& name, const struct stat* existing, std::string_view bytes)
{
    if (posix_save::folderKeepsItsNames(folder))
        return Replaced::failed;
    posix_save::removeStaleTemporaries(folder);

    std::string temporary;
    Descriptor file = posix_save::createPrivateFile(folder, existing ? privateMode(*existing) : 0666, temporary);
    if (!file.valid())
        return existing && (errno == EACCES || errno == EPERM) ? Replaced::impossible : Replaced::failed;

    bool written = writeAll(file.get(), bytes);
    if (written && existing)
        carryOwnerAndMode(file.get(), *existing);
    written = written && ::fsync(file.get()) == 0 && posix_save::nameTemporary(folder, file.get(), temporary);
    // A close that fails may have lost written bytes (network file systems
    // report write-back errors there): it fails the save. The lock ends with
    // it; the temporary file's name still shows its maker runs.
    written = file.closeChecked() && written;
    if (!written)
    {
        if (!temporary.empty())
            ::unlinkat(folder, temporary.c_str(), 0);
        return Replaced::failed;
    }
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
    {
        const bool refused = existing && (errno == EACCES || errno == EPERM);
        ::unlinkat(folder, temporary.c_str(), 0);
        return refused ? Replaced::impossible : Replaced::failed;
    }
    // The target holds the new text now, whatever follows.
    posix_save::syncFolder(folder);
    // A backup left by an interrupted save in place keeps a text older than
    // the one just saved.
    const std::string backupName = posix_save::backupNameOf(name);
    Descriptor backup(::openat(folder, backupName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (backup.valid() && !posix_save::lockedByAnother(backup.get()))
        ::unlinkat(folder, backupName.c_str(), 0);
    return Replaced::done;
}
} // namespace

InputFile* openInputFile(const FileName& name, int64_t& length) noexcept
{
    const std::string& utf8Path = name.utf8;
    if (!usablePath(utf8Path))
        return nullptr;

    // Non-blocking: opening a FIFO would otherwise wait for a writer. Only a
    // regular file is read; the flag is then cleared.
    const int descriptor = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(descriptor);
        return nullptr;
    }
    InputFile* file = new (std::nothrow) InputFile{descriptor};
    if (!file)
    {
        ::close(descriptor);
        return nullptr;
    }
    length = static_cast<int64_t>(status.st_size);
    return file;
}

int64_t readInputFile(InputFile& file, char* buffer, size_t size) noexcept
{
    for (;;)
    {
        const ssize_t got = ::read(file.descriptor, buffer, size < largestTransfer ? size : largestTransfer);
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? -1 : static_cast<int64_t>(got);
    }
}

void closeInputFile(InputFile* file) noexcept
{
    if (!file)
        return;
    ::close(file->descriptor);
    delete file;
}

bool replaceFileContent(const FileName& name, std::string_view bytes) noexcept
{
    const std::string& utf8Path = name.utf8;
    if (!usablePath(utf8Path))
        return false;
    try
    {
        SaveTarget target;
        if (!findTarget(utf8Path, target))
            return false;
        const int folder = target.folder.get();

        struct stat existing;
        const bool exists = ::fstatat(folder, target.name.c_str(), &existing, 0) == 0;
        if (!exists && errno != ENOENT)
            return false; // a folder on the way cannot be searched, or is no folder
        if (exists && S_ISDIR(existing.st_mode))
            return false;
        // A file the process may not write is not replaced either, as an
        // open for writing would refuse it: the folder's permission to
        // rename is no permission to change the file.
        if (exists && faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
        if (exists && !S_ISREG(existing.st_mode))
            return writeIntoDevice(folder, target.name, bytes);
        if (exists && existing.st_nlink > 1)
            return writeInPlaceWithBackup(folder, target.name, bytes);
        if (!withinFileSizeLimit(bytes.size()))
            return false;

        switch (replaceAtomically(folder, target.name, exists ? &existing : nullptr, bytes))
        {
        case Replaced::done:
            return true;
        case Replaced::impossible:
            return writeInPlaceWithBackup(folder, target.name, bytes);
        case Replaced::failed:
            break;
        }
        return false;
    }
    catch (...)
    {
        return false; // out of memory for a path or a copy buffer
    }
}
} // namespace platform
