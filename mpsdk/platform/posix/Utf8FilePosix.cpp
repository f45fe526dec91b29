// POSIX file names are byte strings, so a UTF-8 path is passed unchanged.
// Text mode and binary mode are the same here: no line-end translation.
//
// A save opens the target's folder once and does every step relative to it
// (openat, linkat, renameat, unlinkat, fsync of the folder), so the folder
// cannot change under the save, however little room PATH_MAX leaves for a
// temporary name. A path of PATH_MAX bytes or more is refused before
// anything is written: saved through its folder, it could never be opened
// by its name again. A symbolic link stays a link: the file it leads to is
// replaced.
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
//   (a sticky folder owned by someone else): written in place, one save at
//   a time and with a backup. The save first takes the save lock on the
//   file (an OFD lock on one byte far past any text's end, which every save
//   of the file takes through any of its names; a bounded wait, then a
//   failure without writing). It then reserves the room it needs before it
//   touches anything (fallocate of the growth; on copy-on-write file
//   systems the free space must also hold the backup and the bytes written
//   over). The old bytes are copied into a private file, synced, and only
//   then named ".NAME.TAG-backup" (never over another file); its first line
//   records the length and digest of the old text and of the text the save
//   writes (BackupRecord.h). The file is written, cut and synced, and the
//   backup removed. If a step fails, the old bytes are written back from
//   the backup and it is removed; if nothing reached the file (no byte
//   written, its length not set), the backup simply goes. Only when
//   writing back fails too does the backup stay. A backup found beside the
//   file (a killed save, a removal that failed) is judged by its record
//   against what the file holds now: removed beside a whole old or new
//   text, taken up as the old text beside a mix, left alone (and the save
//   refused) when it cannot be judged. Where no backup can be made (no
//   space, a folder that allows no new file), the save fails before the
//   file is touched.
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

#include <mpsdk/platform/BackupRecord.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/statfs.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "SaveTemporaries.h"

namespace gmpi_sdk::platform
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

// Whether the system opens the path by its name: one longer than PATH_MAX
// could be saved through its folder, but never loaded again.
bool opensByName(const std::string& utf8Path)
{
#if defined(PATH_MAX)
    return utf8Path.size() < PATH_MAX;
#else
    (void)utf8Path;
    return true;
#endif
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

// Writes the bytes from the descriptor's position; written counts what
// reached the file, also when a call fails.
bool writeAll(int descriptor, std::string_view bytes, size_t* written = nullptr)
{
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t done = ::write(descriptor, next, left < largestTransfer ? left : largestTransfer);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        next += done;
        left -= static_cast<size_t>(done);
    }
    if (written)
        *written = bytes.size() - left;
    return left == 0;
}

// Copies length bytes from an offset of one file to an offset of another,
// feeding what passes to the digester where one is given. Answers the bytes
// copied, which fall short of length only where a call failed (failed is
// then set) or the source ended first.
unsigned long long copyRange(int from, unsigned long long fromOffset, int to, unsigned long long toOffset,
                             unsigned long long length, TextDigester* digester, bool& failed)
{
    failed = false;
    std::vector<char> buffer(static_cast<size_t>(length < (1u << 20) ? length : (1u << 20)) + 1);
    unsigned long long done = 0;
    while (done < length)
    {
        const auto wanted = static_cast<size_t>(length - done < buffer.size() ? length - done : buffer.size());
        const ssize_t got = ::pread(from, buffer.data(), wanted, static_cast<off_t>(fromOffset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        if (to >= 0)
        {
            for (ssize_t at = 0; at < got;)
            {
                const ssize_t put = ::pwrite(to, buffer.data() + at, static_cast<size_t>(got - at),
                                             static_cast<off_t>(toOffset + done + static_cast<size_t>(at)));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                {
                    failed = true;
                    return done + static_cast<size_t>(at);
                }
                at += put;
            }
        }
        if (digester)
            digester->add(buffer.data(), static_cast<size_t>(got));
        done += static_cast<unsigned long long>(got);
    }
    return done;
}

// The digest of a file's bytes from an offset to its end; nothing when
// reading fails.
std::optional<TextDigest> digestFrom(int file, unsigned long long offset)
{
    TextDigester digester;
    bool failed = false;
    copyRange(file, offset, -1, 0, ~0ull >> 1, &digester, failed);
    if (failed)
        return std::nullopt;
    return digester.result();
}

// File systems that write every changed block anew (copy on write): even
// bytes written over old ones need free space there.
bool copiesOnWrite(int descriptor)
{
#if defined(__linux__)
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0)
        return false;
    constexpr unsigned long btrfs = 0x9123683E, zfs = 0x2FC12FC1, bcachefs = 0xCA451A4E;
    const auto type = static_cast<unsigned long>(system.f_type);
    return type == btrfs || type == zfs || type == bcachefs;
#else
    (void)descriptor;
    return false;
#endif
}

// Whether the file system has room for bytes more.
bool freeSpaceFor(int descriptor, unsigned long long bytes)
{
    struct statvfs system;
    if (fstatvfs(descriptor, &system) != 0)
        return true; // not known: the writes themselves check
    return static_cast<unsigned long long>(system.f_bavail) * system.f_frsize >= bytes;
}

// Reserves the blocks for length bytes after offset without changing the
// file's length, so that a failed write leaves no zeros behind. Where the
// file system cannot reserve, its free space is checked instead. Answers
// false with errno ENOSPC or EDQUOT when the room is not there.
bool reserveSpace(int descriptor, unsigned long long offset, unsigned long long length)
{
    if (length == 0)
        return true;
#if defined(__linux__)
    if (fallocate(descriptor, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        return false;
#else
    (void)offset;
#endif
    if (freeSpaceFor(descriptor, length))
        return true;
    errno = ENOSPC;
    return false;
}

// Room to write newLength bytes over a file of oldLength bytes, taken before
// the file is touched: the part past the old end is reserved, and under
// copy on write the part written over must fit in the free space too, with
// a margin for the file system's own records of the new blocks.
bool roomToRewrite(int file, unsigned long long oldLength, unsigned long long newLength)
{
    if (newLength > oldLength && !reserveSpace(file, oldLength, newLength - oldLength))
        return false;
    if (!copiesOnWrite(file))
        return true;
    const unsigned long long rewritten = newLength < oldLength ? newLength : oldLength;
    if (rewritten == 0 || freeSpaceFor(file, rewritten + rewritten / 32 + (256u << 10)))
        return true;
    errno = ENOSPC;
    return false;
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

// The old text a save in place keeps while it writes: in a backup beside the
// file, the old text from bodyOffset on, bodyLength bytes. madeNow tells a
// backup this save made from a leftover it took up (which holds the last
// whole text of a file that is a mix).
struct KeptText
{
    Descriptor backup;
    unsigned long long bodyOffset = 0;
    unsigned long long bodyLength = 0;
    bool madeNow = false;
    BackupRecord record;
};

// Gives the backup, written whole and synced, its name, never taking the
// name from another file: linked where the file system links (an unnamed
// file must be), else renamed without replacing, else (a file system that
// offers neither) renamed, which the save's lock keeps from meeting another
// save's backup.
bool nameBackup(int folder, int copy, const std::string& temporary, const std::string& backupName)
{
    if (temporary.empty())
    {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", copy);
        if (::linkat(AT_FDCWD, self, folder, backupName.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
#if defined(AT_EMPTY_PATH)
        if (errno == ENOENT)
            return ::linkat(copy, "", folder, backupName.c_str(), AT_EMPTY_PATH) == 0;
#endif
        return false;
    }
    if (::linkat(folder, temporary.c_str(), folder, backupName.c_str(), 0) == 0)
    {
        ::unlinkat(folder, temporary.c_str(), 0);
        return true;
    }
    if (errno == EEXIST)
        return false;
#if defined(__linux__) && defined(SYS_renameat2)
    constexpr unsigned int noReplace = 1; // RENAME_NOREPLACE
    if (::syscall(SYS_renameat2, folder, temporary.c_str(), folder, backupName.c_str(), noReplace) == 0)
        return true;
    if (errno == EEXIST)
        return false;
#endif
    struct stat present;
    if (::fstatat(folder, backupName.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, temporary.c_str(), folder, backupName.c_str()) == 0;
}

// A new backup of the file's content, with its record, named and synced.
KeptText makeBackup(int folder, const std::string& backupName, int file, const struct stat& old,
                    const TextDigest& newText, const SaveNames& names)
{
    KeptText kept;
    std::string temporary;
    Descriptor copy = posix_save::createPrivateFile(folder, privateMode(old), names, temporary);
    if (!copy.valid())
        return kept;
    const auto length = static_cast<unsigned long long>(old.st_size);
    TextDigester digester;
    bool failed = false;
    // The old text after the record's place, then the record, which names
    // its digest.
    bool made = reserveSpace(copy.get(), 0, backupRecordLength + length);
    const unsigned long long copied =
        made ? copyRange(file, 0, copy.get(), backupRecordLength, length, &digester, failed) : 0;
    kept.record = {digester.result(), newText};
    const std::string record = backupRecordLine(kept.record);
    made = made && !failed && copied == length &&
           ::pwrite(copy.get(), record.data(), record.size(), 0) == static_cast<ssize_t>(record.size());
    if (made)
        carryOwnerAndMode(copy.get(), old);
    made = made && ::fsync(copy.get()) == 0 && nameBackup(folder, copy.get(), temporary, backupName);
    if (!made)
    {
        const int error = errno;
        if (!temporary.empty())
            ::unlinkat(folder, temporary.c_str(), 0);
        errno = error;
        return kept;
    }
    if (!posix_save::syncFolder(folder))
    {
        const int error = errno;
        ::unlinkat(folder, backupName.c_str(), 0);
        errno = error;
        return kept;
    }
    kept.backup = std::move(copy);
    kept.bodyOffset = backupRecordLength;
    kept.bodyLength = copied;
    kept.madeNow = true;
    return kept;
}

// The backup that keeps a file's old text while it is written in place. A
// backup found beside the file is a leftover (the save's lock keeps every
// other save out), judged by its record against the file as it is now: a
// file that holds a whole text needs nothing from it, and a new backup of
// that text is made; a file that is a mix keeps the leftover, whose old text
// is the last whole one. A leftover that cannot be judged stays untouched,
// and the save writes nothing (errno EEXIST). Answers an invalid backup
// when there is none and none can be made.
KeptText keepOldText(int folder, const std::string& backupName, int file, const struct stat& old,
                     const TextDigest& newText, const SaveNames& names)
{
    Descriptor earlier(
        ::openat(folder, backupName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!earlier.valid() && errno != ENOENT)
        return {};
    if (earlier.valid())
    {
        struct stat status;
        if (fstat(earlier.get(), &status) != 0 || !S_ISREG(status.st_mode))
        {
            errno = EEXIST;
            return {};
        }
        // One made by a save of an earlier version that runs right now.
        if (flock(earlier.get(), LOCK_EX | LOCK_NB) != 0)
        {
            errno = EBUSY;
            return {};
        }
        char first[backupRecordLength];
        const ssize_t got = ::pread(earlier.get(), first, sizeof first, 0);
        const std::optional<BackupRecord> record =
            got > 0 ? parseBackupRecord(std::string_view(first, static_cast<size_t>(got))) : std::nullopt;
        const unsigned long long bodyOffset = record ? backupRecordLength : 0;
        const std::optional<TextDigest> body = digestFrom(earlier.get(), bodyOffset);
        const std::optional<TextDigest> now = digestFrom(file, 0);
        if (!body || !now)
            return {};
        switch (judgeLeftover(record, *body, *now))
        {
        case LeftoverBackup::superseded:
            if (::unlinkat(folder, backupName.c_str(), 0) != 0 || !posix_save::syncFolder(folder))
                return {};
            break;
        case LeftoverBackup::keepsLastWholeText:
        {
            KeptText kept;
            kept.backup = std::move(earlier);
            kept.bodyOffset = bodyOffset;
            kept.bodyLength = body->length;
            kept.record = *record;
            return kept;
        }
        case LeftoverBackup::undecidable:
            errno = EEXIST;
            return {};
        }
    }
    return makeBackup(folder, backupName, file, old, newText, names);
}

// Writes the old text back from the backup and syncs it.
bool restoreOldText(int file, const KeptText& kept)
{
    bool failed = false;
    const unsigned long long copied =
        copyRange(kept.backup.get(), kept.bodyOffset, file, 0, kept.bodyLength, nullptr, failed);
    return !failed && copied == kept.bodyLength && ftruncate(file, static_cast<off_t>(kept.bodyLength)) == 0 &&
           ::fsync(file) == 0;
}

// Writes the bytes over the existing regular file, its old text kept in a
// backup beside it until the new text is synced, and written back from it
// when a step fails. One save at a time: the save's lock on the file keeps
// every other save of it out meanwhile.
bool writeInPlaceWithBackup(int folder, const std::string& name, std::string_view bytes, const SaveNames& names)
{
    if (posix_save::folderKeepsItsNames(folder))
        return false;
    posix_save::removeStaleTemporaries(folder, names);
    Descriptor file(::openat(folder, name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat old;
    const int flags = file.valid() ? fcntl(file.get(), F_GETFL) : -1;
    if (!file.valid() || fstat(file.get(), &old) != 0 || !S_ISREG(old.st_mode) || flags < 0 ||
        fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    if (!withinFileSizeLimit(bytes.size()))
        return false;
    if (!posix_save::lockForSaving(file.get()))
        return false; // another save of this file runs: nothing written
    // The file as the lock found it: a save that ran meanwhile changed it.
    if (fstat(file.get(), &old) != 0)
        return false;

    // Under copy on write the backup, the bytes written over and the growth
    // all need free space, counted before the backup is made: the free
    // space such a file system reports lags behind what it has just
    // written (btrfs counts it at its next commit).
    if (copiesOnWrite(file.get()))
    {
        const auto oldLength = static_cast<unsigned long long>(old.st_size);
        const unsigned long long newLength = bytes.size();
        const unsigned long long rewritten = newLength < oldLength ? newLength : oldLength;
        const unsigned long long grown = newLength > oldLength ? newLength - oldLength : 0;
        const unsigned long long backup = oldLength + backupRecordLength;
        if (newLength > 0 && !freeSpaceFor(file.get(), backup + rewritten + rewritten / 32 + (256u << 10) + grown))
        {
            errno = ENOSPC;
            return false; // the file is untouched, and no backup made
        }
    }

    const std::string backupName = names.backupNameOf(name);
    const TextDigest newText = digestOf(bytes);
    KeptText kept = keepOldText(folder, backupName, file.get(), old, newText, names);
    if (!kept.backup.valid())
        return false; // the file is untouched
    // Nothing is written without the room for all of it. A backup made now
    // goes again; one taken up stays, the file being a mix as before.
    const auto dropBackup = [&] {
        if (kept.madeNow && ::unlinkat(folder, backupName.c_str(), 0) == 0)
            posix_save::syncFolder(folder);
    };
    if (!roomToRewrite(file.get(), static_cast<unsigned long long>(old.st_size), bytes.size()))
    {
        dropBackup();
        return false;
    }
    if (!kept.madeNow)
    {
        // The leftover now also stands for this save's text, so that a
        // crash after this text is whole does not take the file for a mix.
        kept.record.newText = newText;
        const std::string record = backupRecordLine(kept.record);
        if (kept.bodyOffset != backupRecordLength ||
            ::pwrite(kept.backup.get(), record.data(), record.size(), 0) != static_cast<ssize_t>(record.size()) ||
            ::fsync(kept.backup.get()) != 0)
            return false; // the file is untouched, the leftover as it was or still judged undecidable
    }

    size_t reached = 0;
    const bool wrote = lseek(file.get(), 0, SEEK_SET) == 0 && writeAll(file.get(), bytes, &reached);
    // Whether the file may differ from its old text: a byte written, or its
    // length about to be set (an empty text reaches the file by ftruncate
    // alone).
    const bool touched = reached > 0 || wrote;
    if (wrote && ftruncate(file.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(file.get()) == 0)
    {
        // The new text is whole. A backup that cannot be removed is judged
        // superseded by the next save (its record names this text).
        kept.backup = Descriptor();
        const bool closed = file.closeChecked();
        if (::unlinkat(folder, backupName.c_str(), 0) == 0)
            posix_save::syncFolder(folder);
        return closed;
    }
    if (!touched && kept.madeNow)
    {
        dropBackup(); // nothing reached the file: it keeps its old text
        return false;
    }
    // The old text goes back; the backup stays only when that fails too.
    if (restoreOldText(file.get(), kept) && ::unlinkat(folder, backupName.c_str(), 0) == 0)
        posix_save::syncFolder(folder);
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
Replaced replaceAtomically(int folder, const std::string& name, const struct stat* existing, std::string_view bytes,
                           const SaveNames& names)
{
    if (posix_save::folderKeepsItsNames(folder))
        return Replaced::failed;
    posix_save::removeStaleTemporaries(folder, names);

    std::string temporary;
    Descriptor file = posix_save::createPrivateFile(folder, existing ? privateMode(*existing) : 0666, names, temporary);
    if (!file.valid())
        return existing && (errno == EACCES || errno == EPERM) ? Replaced::impossible : Replaced::failed;

    bool written = writeAll(file.get(), bytes);
    if (written && existing)
        carryOwnerAndMode(file.get(), *existing);
    written = written && ::fsync(file.get()) == 0 && posix_save::nameTemporary(folder, file.get(), names, temporary);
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
    const std::string backupName = names.backupNameOf(name);
    Descriptor backup(::openat(folder, backupName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (backup.valid() && !posix_save::lockedByAnother(backup.get()))
        ::unlinkat(folder, backupName.c_str(), 0);
    return Replaced::done;
}
} // namespace

InputFile* openInputFile(const std::string& utf8Path, int64_t& length) noexcept
{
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

bool replaceFileContent(const std::string& utf8Path, std::string_view bytes, const SaveNames& names) noexcept
{
    if (!usablePath(utf8Path) || !opensByName(utf8Path) || !names.usable())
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
            return writeInPlaceWithBackup(folder, target.name, bytes, names);
        if (!withinFileSizeLimit(bytes.size()))
            return false;

        switch (replaceAtomically(folder, target.name, exists ? &existing : nullptr, bytes, names))
        {
        case Replaced::done:
            return true;
        case Replaced::impossible:
            return writeInPlaceWithBackup(folder, target.name, bytes, names);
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
} // namespace gmpi_sdk::platform
