// POSIX file names are byte strings, so a UTF-8 path is passed unchanged.
// Text mode and binary mode are the same here: no line-end translation.
//
// Saving replaces the file in one step: the bytes go to a new file created
// exclusively in the target's folder, are synced, and the new file is renamed
// over the target; the folder is synced after the rename. The new file takes
// the old one's mode bits, and its owner and group where the process may set
// them; a file that did not exist gets the usual mode under the umask (0666
// masked). A symbolic link stays a link: the file it leads to is replaced.
//
// Where that replace is impossible or would change what the name means, the
// bytes are written into the existing file instead, every step still checked
// and synced before success is answered:
// - the target is not a regular file (a device such as /dev/null, a FIFO):
//   it cannot be replaced by a file without breaking what it is;
// - the target has more than one hard link: a replace would cut it off from
//   its other names, which would keep the old text;
// - the folder allows no new file, or no rename onto the target (no write
//   permission on the folder, a sticky folder owned by someone else), while
//   the file itself may be written.
// Before overwriting in place, the space the new content needs beyond the old
// length is reserved, so a full disk fails before any old byte is touched.
//
// A file the process may not write (such as one without write permission) is
// not replaced, even where the folder would allow it: a save fails there as
// an open for writing would. A text longer than the process's file-size limit
// is refused before anything is written: writing past it would raise SIGXFSZ, which ends the process.

#include <mpsdk/platform/Utf8File.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

namespace platform
{
struct InputFile
{
    int descriptor;
};

namespace
{
// The most bytes one read or write call is asked for; some systems refuse
// counts of 2 GiB and more.
constexpr size_t largestTransfer = size_t{1} << 30;

bool usablePath(const std::string& utf8Path)
{
    // A zero byte would silently cut the name short.
    return !utf8Path.empty() && utf8Path.find('\0') == std::string::npos;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The link's own text, or nothing when the path is not a symbolic link.
std::optional<std::string> linkText(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    std::vector<char> text(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    for (;;)
    {
        const ssize_t got = readlink(path.c_str(), text.data(), text.size());
        if (got < 0)
            return std::nullopt;
        if (static_cast<size_t>(got) < text.size())
            return std::string(text.data(), static_cast<size_t>(got));
        text.resize(text.size() * 2); // the link changed meanwhile
    }
}

// The path of the file the name leads to through symbolic links in its last
// part (folders on the way are resolved by the system), so that the file is
// replaced and the link kept. A link to a missing file leads to that file's
// name, which a save then creates. Nothing for a loop of links.
std::optional<std::string> pathBehindLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop)
    {
        const std::optional<std::string> target = linkText(path);
        if (!target)
            return path;
        if (target->empty())
            return std::nullopt;
        path = (*target)[0] == '/' ? *target : folderOf(path) + "/" + *target;
    }
    return std::nullopt;
}

bool withinFileSizeLimit(size_t size)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return static_cast<unsigned long long>(size) <= static_cast<unsigned long long>(limit.rlim_cur);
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

// A close that fails may have lost written bytes (network file systems
// report write-back errors there): it fails the save.
bool closeChecked(int descriptor)
{
    return ::close(descriptor) == 0;
}

// Creates a new, empty file in the folder under a name no other file has,
// exclusively (an existing name is never opened). Answers its descriptor and
// name, or -1 with errno set.
int createTemporary(const std::string& folder, std::string& name)
{
    static unsigned long long sequence = 0;
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        struct timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long long mixed = (static_cast<unsigned long long>(getpid()) << 40) ^
                                         (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                                         static_cast<unsigned long long>(now.tv_nsec) ^
                                         (++sequence * 0x9E3779B97F4A7C15ull);
        char unique[17];
        std::snprintf(unique, sizeof unique, "%016llx", mixed);
        name = folder + "/.textfile-save-" + unique + ".tmp";
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// After a rename the folder holds the new name; syncing it makes the rename
// itself durable. A folder that cannot be opened or synced for reasons that
// say nothing about the data (no read permission, a file system without
// folder sync) leaves the rename as the system keeps it.
bool syncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return true;
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    ::close(descriptor);
    return synced;
}

// Reserves the blocks for length more bytes after offset without changing the
// file's length, so that a failed write leaves no zeros behind. A file system
// that cannot reserve answers as if it had: the write itself then checks.
bool reserveSpace(int descriptor, unsigned long long offset, unsigned long long length)
{
#if defined(__linux__)
    if (fallocate(descriptor, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0)
        return true;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
#else
    (void)descriptor;
    (void)offset;
    (void)length;
    return true;
#endif
}

// Writes the bytes over the existing file or device, checking every step.
bool writeInPlace(const std::string& target, std::string_view bytes)
{
    // Non-blocking open: a FIFO without a reader fails at once instead of
    // waiting for one. Writes then block as usual.
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status;
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(descriptor);
        return false;
    }
    const bool regular = S_ISREG(status.st_mode);
    bool written = true;
    if (regular)
    {
        written = withinFileSizeLimit(bytes.size());
        const auto oldLength = static_cast<unsigned long long>(status.st_size);
        if (written && bytes.size() > oldLength)
        {
            written = reserveSpace(descriptor, oldLength, bytes.size() - oldLength);
        }
    }
    written = written && writeAll(descriptor, bytes);
    if (regular)
        written = written && ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0;
    // Devices and FIFOs have nothing to sync.
    written = written && (::fsync(descriptor) == 0 || (!regular && (errno == EINVAL || errno == EROFS)));
    return closeChecked(descriptor) && written;
}

enum class Replaced
{
    done,
    failed,
    impossible, // the folder refused: write in place
};

// The new content in a new file of the folder, then renamed over the target.
Replaced replaceAtomically(const std::string& target, const struct stat* existing, std::string_view bytes)
{
    const std::string folder = folderOf(target);
    std::string temporary;
    const int descriptor = createTemporary(folder, temporary);
    if (descriptor < 0)
        return existing && (errno == EACCES || errno == EPERM) ? Replaced::impossible : Replaced::failed;

    bool written = true;
    if (existing)
    {
        // Owner and group first, as a change of owner clears the set-user-ID
        // bits that the mode then restores. A process that may not give the
        // file away keeps it as its own, with the old group where allowed.
        if (fchown(descriptor, existing->st_uid, existing->st_gid) != 0)
            (void)fchown(descriptor, static_cast<uid_t>(-1), existing->st_gid);
        written = fchmod(descriptor, existing->st_mode & 07777) == 0;
    }
    written = written && writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    written = closeChecked(descriptor) && written;
    if (!written)
    {
        ::unlink(temporary.c_str());
        return Replaced::failed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
    {
        const bool refused = existing && (errno == EACCES || errno == EPERM);
        ::unlink(temporary.c_str());
        return refused ? Replaced::impossible : Replaced::failed;
    }
    return syncFolder(folder) ? Replaced::done : Replaced::failed;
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

bool replaceFileContent(const std::string& utf8Path, std::string_view bytes) noexcept
{
    if (!usablePath(utf8Path))
        return false;
    try
    {
        const std::optional<std::string> target = pathBehindLinks(utf8Path);
        if (!target)
            return false;

        struct stat existing;
        const bool exists = ::stat(target->c_str(), &existing) == 0;
        if (!exists && errno != ENOENT)
            return false; // a folder on the way cannot be searched, or is no folder
        if (exists && S_ISDIR(existing.st_mode))
            return false;
        // A file the process may not write is not replaced either, as an
        // open for writing would refuse it: the folder's permission to
        // rename is no permission to change the file.
        if (exists && faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0)
            return false;
        if (exists && (!S_ISREG(existing.st_mode) || existing.st_nlink > 1))
            return writeInPlace(*target, bytes);
        if (!withinFileSizeLimit(bytes.size()))
            return false;

        switch (replaceAtomically(*target, exists ? &existing : nullptr, bytes))
        {
        case Replaced::done:
            return true;
        case Replaced::impossible:
            return writeInPlace(*target, bytes);
        case Replaced::failed:
            break;
        }
        return false;
    }
    catch (...)
    {
        return false; // out of memory for a path
    }
}
} // namespace platform
