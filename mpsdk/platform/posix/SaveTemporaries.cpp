/*
 * Creates the private files of a save, holds the locks that keep saves apart, and clears away what
 * ended saves left behind. A caller first sweeps the folder, then makes a locked private file,
 * fills it, and gives it a name if it was made without one. The process id inside each name and
 * the lock on the open file together tell a later sweep whether the maker is still at work.
 * Failures are reported through errno, which callers read to choose between failing and another
 * way of saving.
 */
#include "SaveTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <mpsdk/interfaces/SaveLock.h>
#include <mpsdk/platform/TemporaryName.h>

namespace gmpi_sdk::platform::posix_save
{
namespace
{
constexpr char temporarySuffix[] = ".tmp";
// Eight digits of process id plus eight mixed ones; the name writer, makerOf and the pattern check
// all depend on this layout.
constexpr size_t uniqueLength = 16;
// A temporary file not locked and this old is left over, whoever made it.
constexpr time_t staleAfterSeconds = 600;

std::string freshTemporaryName(const SaveNames& names)
{
    static unsigned long long sequence = 0;
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The counter changes the mix even when two calls read the same clock value.
    const unsigned long long mixed = (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                                     static_cast<unsigned long long>(now.tv_nsec) ^
                                     (++sequence * 0x9E3779B97F4A7C15ull);
    char unique[uniqueLength + 1];
    // Process id 4660 gives "00001234", which makerOf reads back as 4660. The upper half of the
    // mix is folded into the lower so that it still counts after the cut to 32 bits.
    std::snprintf(unique, sizeof unique, "%08x%08x", static_cast<unsigned>(getpid()),
                  static_cast<unsigned>(mixed ^ (mixed >> 32)));
    return names.temporaryPrefix() + std::string(unique) + temporarySuffix;
}

// The process id written into a temporary name.
pid_t makerOf(const std::string& name, const SaveNames& names)
{
    // Needs a name that isTemporaryName accepted: substr throws on one shorter than the prefix.
    return static_cast<pid_t>(std::strtoul(name.substr(names.temporaryPrefix().size(), 8).c_str(), nullptr, 16));
}

bool processRuns(pid_t process)
{
    // Signal 0 only tests for existence, and EPERM means the process exists under another user.
    // Zero and negative ids are excluded because kill would address process groups.
    return process > 0 && (kill(process, 0) == 0 || errno == EPERM);
}

bool lockExclusively(int file)
{
    while (flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}
} // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other)
    {
        if (value >= 0)
            ::close(value);
        value = other.release();
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (value >= 0)
        ::close(value);
}

int Descriptor::release()
{
    const int released = value;
    value = -1;
    return released;
}

bool Descriptor::closeChecked()
{
    // Released before closing, so the destructor cannot close the same number again, even when
    // this close fails.
    return ::close(release()) == 0;
}

Descriptor createPrivateFile(int folder, mode_t mode, const SaveNames& names, std::string& name)
{
    name.clear();
#if defined(O_TMPFILE)
    Descriptor unnamed(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (unnamed.valid())
    {
        // Locked while still nameless. The lock belongs to the open file, so it already holds when
        // nameTemporary makes the file visible to another save's sweep.
        lockExclusively(unnamed.get());
        return unnamed;
    }
    // Only a file system or kernel without unnamed files falls back.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return unnamed;
#endif
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        std::string candidate = freshTemporaryName(names);
        Descriptor named(
            ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode));
        if (named.valid())
        {
            lockExclusively(named.get());
            name = std::move(candidate);
            return named;
        }
        // Only a name already taken is worth another try; other errors go to the caller in errno.
        if (errno != EEXIST)
            return named;
    }
    errno = EEXIST;
    return Descriptor();
}

bool nameTemporary(int folder, int file, const SaveNames& names, std::string& name)
{
    if (!name.empty())
        return true;
    char self[64];
    // Linking through this entry, with the symbolic link followed, gives the open file itself a
    // name.
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        std::string candidate = freshTemporaryName(names);
        int linked = ::linkat(AT_FDCWD, self, folder, candidate.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
        if (linked != 0 && errno == ENOENT) // no /proc: the descriptor itself, where allowed
            linked = ::linkat(file, "", folder, candidate.c_str(), AT_EMPTY_PATH);
#endif
        if (linked == 0)
        {
            name = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool isTemporaryName(const std::string& name, const SaveNames& names)
{
    return hasTemporaryPattern<char>(name, names.temporaryPrefix(), temporarySuffix, uniqueLength);
}

bool lockForSaving(int file)
{
    // Zeroed as a whole because an OFD lock request must have l_pid 0; otherwise it fails with
    // EINVAL, which below means a kernel without such locks.
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(saveLockOffset);
    range.l_len = static_cast<off_t>(saveLockLength);
    struct timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;)
    {
#if defined(F_OFD_SETLK)
        // A lock of the open file, not of the process: two saves in one
        // process exclude each other too, and closing any other descriptor
        // of the file does not drop it. A kernel without such locks gets the
        // whole-file flock, which every save there takes alike.
        static bool openFileLocks = true;
        const int locked = openFileLocks ? fcntl(file, F_OFD_SETLK, &range) : flock(file, LOCK_EX | LOCK_NB);
        if (locked != 0 && openFileLocks && errno == EINVAL)
        {
            openFileLocks = false;
            continue;
        }
#else
        const int locked = flock(file, LOCK_EX | LOCK_NB);
#endif
        if (locked == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == ENOLCK || errno == ENOSYS || errno == EOPNOTSUPP)
            return true; // no locks on this file system: the backup's exclusive creation is the only guard
        if (errno != EAGAIN && errno != EACCES && errno != EWOULDBLOCK)
            return false;
        struct timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 10.9 s to 11.1 s is 1000 - 800 = 200 ms.
        const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
        if (waited >= saveLockWaitMilliseconds)
        {
            errno = EBUSY;
            return false;
        }
        const struct timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
}

bool lockedByAnother(int file)
{
    // A shared request fails only against an exclusive lock. Pass a descriptor that holds no flock
    // itself, as this call would convert that lock and then drop it.
    if (flock(file, LOCK_SH | LOCK_NB) == 0)
    {
        flock(file, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void removeStaleTemporaries(int folder, const SaveNames& names)
{
    // Opened anew because closedir closes the descriptor it was given, while the caller's folder
    // must stay open.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = fdopendir(listed);
    if (!entries)
    {
        ::close(listed);
        return;
    }
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    while (const struct dirent* entry = readdir(entries))
    {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name, names))
            continue;
        // Non-blocking, so that a FIFO with a matching name cannot stall the sweep.
        Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status;
        if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Held while the lock is: a save that still runs keeps its file.
        if (!lockExclusively(file.get()))
            continue;
        // Age covers a process id that has since passed to another process: at 601 seconds an
        // unlocked file goes even if its id is running, at 600 it stays.
        const bool old = now.tv_sec - status.st_mtime > staleAfterSeconds;
        if (old || !processRuns(makerOf(name, names)))
            ::unlinkat(folder, name.c_str(), 0);
    }
    closedir(entries);
}

bool folderKeepsItsNames(int folder)
{
#if defined(__linux__)
    int flags = 0;
    // Where the flags cannot be read, the folder counts as an ordinary one.
    if (ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0)
        return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
    (void)folder;
#endif
    return false;
}

bool syncFolder(int folder)
{
    if (::fsync(folder) == 0)
        return true;
    return errno == EBADF || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EROFS;
}
} // namespace gmpi_sdk::platform::posix_save
