/*
 * Finds a plain-words reason why saving a text to a path cannot work, and estimates how much
 * memory the process may still take. whySaveFails puts one question after another to the system
 * about the path, its folder and its file system, and answers the first reason it meets. The
 * helpers before it each settle one such question and give an empty string when they have nothing
 * to report. An empty answer at the end therefore means that no cause was found, not that a save
 * will succeed. The checks only look: they create and write nothing.
 */
#include "HostPlatform.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#if defined(__linux__)
#include <sys/statfs.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <mpsdk/interfaces/SaveLock.h>

namespace module_host::system
{
namespace
{
// Whether a save of the file holds the lock a save in place takes.
bool saveRunsOn(const std::string& path)
{
#if defined(F_OFD_GETLK)
    // O_NONBLOCK keeps this open from waiting, should the path have become a FIFO since the caller
    // looked at it.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    // F_OFD_GETLK demands a process id of 0 in l_pid, which the empty braces see to.
    struct flock range{};
    // Asked as a write lock, so that a shared lock held by someone else conflicts as well.
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(gmpi_sdk::platform::saveLockOffset);
    range.l_len = static_cast<off_t>(gmpi_sdk::platform::saveLockLength);
    // The query takes no lock. It overwrites range with a lock that stands in the way, or sets
    // l_type to F_UNLCK when there is none. A failing query counts as no save running.
    const bool held = fcntl(descriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(descriptor);
    return held;
#else
    (void)path;
    return false;
#endif
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the path itself leads nowhere, from the error of looking it up.
std::string whyNotFound(int error, const std::string& path)
{
    switch (error)
    {
    case ELOOP:
        return "its path is a loop of symbolic links";
    case ENAMETOOLONG:
        return "its name is too long for the system";
    case EACCES:
        return "not allowed: a folder on its way may not be searched";
    case ENOTDIR:
        return "a part of its path is not a folder";
    case ENOENT:
    {
        // ENOENT can mean the file or a folder before it. If the folder is there, only the file is
        // missing, which is no obstacle to a new file, so the reason stays empty.
        struct stat folder;
        if (::stat(folderOf(path).c_str(), &folder) != 0)
            return "its folder does not exist";
        return {};
    }
    default:
        return {};
    }
}

// The folder's append-only or immutable flag, as a reason.
std::string folderFlags(const std::string& folder)
{
#if defined(__linux__)
    // The flags are read through an open descriptor. A folder that cannot be opened for reading,
    // or a file system without this ioctl, gives no reason.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    int flags = 0;
    const bool known = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(descriptor);
    if (known && (flags & FS_IMMUTABLE_FL))
        return "its folder is immutable";
    if (known && (flags & FS_APPEND_FL))
        return "its folder is append-only: a temporary file could never be removed from it";
#else
    (void)folder;
#endif
    return {};
}
// The first character of a file name that the FAT family of file systems
// (vfat, exFAT) refuses, and NTFS where it keeps to Windows names: control
// characters and " * / : < > ? \ |. Described for a message; empty when
// the name has none.
std::string characterFatRefuses(const std::string& name)
{
    for (const char c : name)
    {
        // Bytes of UTF-8 sequences must pass: 0xC3 as a signed char is -61 and would count as a
        // control character below 0x20.
        const auto unit = static_cast<unsigned char>(c);
        if (unit >= 0x20 && std::string_view("\"*:<>?\\|").find(c) == std::string_view::npos)
            continue;
        if (unit == '\n')
            return "a line feed (U+000A)";
        if (unit == '\t')
            return "a tab (U+0009)";
        if (unit < 0x20)
        {
            // Escape, 0x1B, becomes "U+001B": six characters and the terminator fit in eight.
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", unit);
            return std::string("the control character ") + code;
        }
        return std::string("the character '") + c + "'";
    }
    return {};
}

// Why the folder's file system refuses the file's name, where it is one that
// refuses characters found in it.
std::string whyNameIsRefused(const std::string& folder, const std::string& name)
{
    const std::string character = characterFatRefuses(name);
    if (character.empty())
        return {};
#if defined(__linux__)
    struct statfs system;
    if (::statfs(folder.c_str(), &system) != 0)
        return {};
    constexpr unsigned long vfat = 0x4d44, exfat = 0x2011BAB0, fuse = 0x65735546, ntfs3 = 0x7366746e;
    switch (static_cast<unsigned long>(system.f_type))
    {
    case vfat:
        return "the file system (FAT) does not allow " + character + " in a name";
    case exfat:
        return "the file system (exFAT) does not allow " + character + " in a name";
    // For these the answer says "may": the FUSE type tells only that a program serves the files,
    // not which names it takes.
    case fuse:
    case ntfs3:
        return "its name holds " + character +
               ", which this file system may not allow (FAT, exFAT and NTFS with Windows names do not)";
    default:
        return {};
    }
#else
    (void)folder;
    return "its name holds " + character + ", which some file systems (FAT, exFAT) do not allow";
#endif
}
} // namespace

std::string whySaveFails(const std::string& utf8Path, uint64_t bytes)
{
#if defined(PATH_MAX)
    // PATH_MAX counts the terminating zero. With 4096, a path of 4095 bytes still opens and one of
    // 4096 does not.
    if (utf8Path.size() >= PATH_MAX)
        return "its path is " + std::to_string(utf8Path.size()) + " bytes long, more than the system opens (" +
               std::to_string(PATH_MAX - 1) + "): it could never be loaded again";
#endif
    struct stat file;
    const bool exists = ::stat(utf8Path.c_str(), &file) == 0;
    if (!exists)
    {
        const std::string reason = whyNotFound(errno, utf8Path);
        if (!reason.empty() || errno != ENOENT)
            return reason;
    }
    if (exists && S_ISDIR(file.st_mode))
        return "it is a folder";
    // A device or a pipe is not judged by the checks below, which are about regular files and the
    // folder they lie in.
    if (exists && !S_ISREG(file.st_mode))
        return {};
    if (exists && saveRunsOn(utf8Path))
        return "another save of this file is running";

    // The folder the file lies in, links followed.
    std::string folder = folderOf(utf8Path);
    if (exists)
    {
        // For a link /a/l to /b/f it is /b that must take the new file. realpath allocates the
        // result with malloc, hence free as the deleter. If it fails, the folder of the path as
        // given stays.
        std::unique_ptr<char, decltype(&std::free)> real(realpath(utf8Path.c_str(), nullptr), &std::free);
        if (real)
            folder = folderOf(real.get());
    }
    struct statvfs system;
    const bool systemKnown = ::statvfs(folder.c_str(), &system) == 0;
    if (systemKnown && (system.f_flag & ST_RDONLY))
        return "the file system is read-only";
    if (exists && access(utf8Path.c_str(), W_OK) != 0)
        return "not allowed to write the file";
    if (const std::string flags = folderFlags(folder); !flags.empty())
        return flags;
    // Making an entry in a folder takes both the right to write it and the right to search it.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return exists ? "its folder allows no new file, and the file is not written in place without a backup beside it"
                      : "not allowed to create a file in its folder";

    // Only a new name can be refused; the name of an existing file was accepted already.
    if (!exists)
    {
        const size_t slash = utf8Path.rfind('/');
        if (const std::string refused =
                whyNameIsRefused(folder, slash == std::string::npos ? utf8Path : utf8Path.substr(slash + 1));
            !refused.empty())
            return refused;
    }

    // The new text, and a backup of the old one where it is written in place.
    const uint64_t needed = bytes + (exists && file.st_nlink > 1 ? static_cast<uint64_t>(file.st_size) : 0);
    // f_bavail counts blocks of f_frsize bytes open to ordinary users. A text of 3000 bytes over a
    // file of 2000 with two hard links needs 5000, so one free block of 4096 is too little; with a
    // single link 3000 are needed and it is enough.
    if (systemKnown && static_cast<uint64_t>(system.f_bavail) * system.f_frsize < needed)
        return "no space left on the file system";
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur)
        return "the text is longer than the process's file-size limit";
    return {};
}

// Answers the smaller of the two bounds below, or nothing when neither can be found out.
std::optional<uint64_t> memoryLeft()
{
    std::optional<uint64_t> left;
    auto bound = [&left](uint64_t value) {
        if (!left || value < *left)
            left = value;
    };
    // What the system can still hand out.
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;)
    {
        uint64_t kibibytes = 0;
        meminfo >> kibibytes;
        meminfo.ignore(64, '\n');
        if (key == "MemAvailable:")
            bound(kibibytes * 1024);
    }
    // What this process may still take of its address space.
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        uint64_t used = 0;
        std::ifstream status("/proc/self/status");
        // A number is read only after VmSize. Other lines hold words, and reading those as a
        // number would put the stream in its failed state and end the loop early.
        for (std::string key; status >> key;)
        {
            uint64_t kibibytes = 0;
            if (key == "VmSize:" && status >> kibibytes)
                used = kibibytes * 1024;
            status.ignore(256, '\n');
        }
        // The subtraction is unsigned, so a use above the limit must give 0 instead of wrapping to
        // a huge value. A limit of 1024 MiB with 600 MiB used leaves 424 MiB.
        bound(limit.rlim_cur > used ? limit.rlim_cur - used : 0);
    }
    return left;
}

bool textModeWritesCrLf()
{
    return false;
}
} // namespace module_host::system
