/*
 * Creates, names, locks and clears away the short-lived files that a save keeps beside its target.
 * A save makes its file with createPrivateFile, and one that came back without a name gets it
 * later from nameTemporary. The maker's process id inside each name and the flock on the open file
 * are the state that separate processes share: removeStaleTemporaries reads both to tell leftovers
 * from saves still running. Failures are reported through return values and errno, so callers must
 * read errno before making another call.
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

#include <mpsdk/platform/TemporaryName.h>

namespace platform::posix_save
{
namespace
{
constexpr char temporaryPrefix[] = ".textfile-save-";
constexpr char temporarySuffix[] = ".tmp";
// sizeof counts the closing zero, so this is 15, and makerOf finds the process id at characters 15
// to 22.
constexpr size_t prefixLength = sizeof temporaryPrefix - 1;
constexpr size_t uniqueLength = 16;
// A temporary file not locked and this old is left over, whoever made it.
constexpr time_t staleAfterSeconds = 600;

std::string freshTemporaryName()
{
    static unsigned long long sequence = 0;
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The counter makes names differ even when two are asked for within one clock tick.
    const unsigned long long mixed = (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                                     static_cast<unsigned long long>(now.tv_nsec) ^
                                     (++sequence * 0x9E3779B97F4A7C15ull);
    char unique[uniqueLength + 1];
    // Two 32-bit values of eight digits each fill uniqueLength exactly: process 4660 gives
    // "00001234" first, which makerOf turns back into 4660.
    std::snprintf(unique, sizeof unique, "%08x%08x", static_cast<unsigned>(getpid()),
                  static_cast<unsigned>(mixed ^ (mixed >> 32)));
    return temporaryPrefix + std::string(unique) + temporarySuffix;
}

// The process id written into a temporary name.
pid_t makerOf(const std::string& name)
{
    return static_cast<pid_t>(std::strtoul(name.substr(prefixLength, 8).c_str(), nullptr, 16));
}

bool processRuns(pid_t process)
{
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // belongs to someone else. Zero and negative ids would address process groups, so they count
    // as not running.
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
    // Without this test, a self-move would close the descriptor and then keep its dead number.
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
    // Released first, so the destructor cannot close the number again, even after a failed close.
    // An empty object answers false.
    return ::close(release()) == 0;
}

Descriptor createPrivateFile(int folder, mode_t mode, std::string& name)
{
    name.clear();
#if defined(O_TMPFILE)
    Descriptor unnamed(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (unnamed.valid())
    {
        lockExclusively(unnamed.get());
        return unnamed;
    }
    // Only a file system or kernel without unnamed files falls back.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return unnamed;
#endif
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        std::string candidate = freshTemporaryName();
        Descriptor named(
            ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode));
        if (named.valid())
        {
            lockExclusively(named.get());
            name = std::move(candidate);
            return named;
        }
        // Only a taken name is worth another try; errno still tells the caller about any other
        // failure.
        if (errno != EEXIST)
            return named;
    }
    errno = EEXIST;
    return Descriptor();
}

bool nameTemporary(int folder, int file, std::string& name)
{
    if (!name.empty())
        return true;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        std::string candidate = freshTemporaryName();
        // The /proc entry is a symbolic link, so it must be followed to reach the open file.
        // linkat never replaces an existing name, so a clash shows up as EEXIST.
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

bool isTemporaryName(const std::string& name)
{
    return hasTemporaryPattern<char>(name, temporaryPrefix, temporarySuffix, uniqueLength);
}

std::string backupNameOf(const std::string& fileName)
{
    return "." + fileName + ".textfile-backup";
}

bool lockedByAnother(int file)
{
    // A shared lock is refused only while someone holds an exclusive one. Pass a freshly opened
    // descriptor: on one that already carries the caller's lock, this would convert and then drop
    // it.
    if (flock(file, LOCK_SH | LOCK_NB) == 0)
    {
        flock(file, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void removeStaleTemporaries(int folder)
{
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
        if (!isTemporaryName(name))
            continue;
        // Non-blocking, so a FIFO with a matching name cannot stall the save, and links are not
        // followed.
        Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status;
        if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Held while the lock is: a save that still runs keeps its file.
        if (!lockExclusively(file.get()))
            continue;
        // At 601 seconds an unlocked file goes even if its process id is in use again; at 600 it
        // stays while that process runs. This also protects a new file between its creation and
        // its lock.
        const bool old = now.tv_sec - status.st_mtime > staleAfterSeconds;
        if (old || !processRuns(makerOf(name)))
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
} // namespace platform::posix_save
