// Fuzzes the module's file path: readTextFile and writeTextFile on a scratch
// folder in memory (tmpfs where the system has one), the fuzzer choosing
// what is there and what goes wrong.
//
// Each input sets up the folder: the target missing, a regular file of any
// bytes (up to past 2 MiB, where reads ask for large pages), a symbolic link
// to one (beside it, in a subfolder, dangling, a loop, to /dev/null), a file
// with a second hard link, a FIFO, a folder; leftovers of earlier saves
// (a temporary file of a process that has ended, one of this process, a
// backup of the old text, something else under the backup's name). Then a
// few loads and saves, each with, if the input says so, a file-size limit
// (RLIMIT_FSIZE) or an error injected into the Nth call of one kind (write,
// pwrite, fsync, ftruncate, fallocate, openat, renameat, linkat, fchmod,
// fchown, read), once or from then on.
//
// Checked after each save: an answer true means the target (through its
// links, under every one of its names) holds the new text whole; an answer
// false means it holds the old text whole, or else the backup beside it
// does (after its record line); a leftover backup that cannot be judged
// (no record, and not the file's text) makes a save in place write nothing
// and stays as it was; no name is left behind that was not there before (the target itself
// after a save that answered true, the backup after one that did not); a
// link stays a link; and without an injected error or limit a save of a
// regular file or a new one answers true. After each load: the text read is
// the file's whole content, within the limit asked for; without an injected
// error a regular file within the limit is read.
//
// The fuzzer never changes its current folder (corpus paths given relative
// to it keep working for -merge and -jobs).

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "TextFileAccess.h"
#include <mpsdk/platform/BackupRecord.h>
#include "FuzzCheck.h"

const char* const fuzzerName = "file_path fuzzer";

namespace
{
namespace fs = std::filesystem;


// --- Injected errors ------------------------------------------------------

enum Call
{
    callWrite,
    callFsync,
    callFtruncate,
    callFallocate,
    callOpenat,
    callRenameat,
    callLinkat,
    callFchmod,
    callFchown,
    callRead,
    callPwrite,
    callTmpfile, // openat with O_TMPFILE: the file system has none
    callKinds,
    noCall = callKinds,
};

struct Fault
{
    Call call = noCall;
    int countdown = 0; // calls of that kind that pass first
    bool persists = false;
    int error = EIO;
} fault;
bool faultHit = false;

// Whether this call of the kind fails; sets errno when it does.
bool injected(Call call)
{
    if (fault.call != call)
        return false;
    if (fault.countdown > 0)
    {
        --fault.countdown;
        return false;
    }
    if (!fault.persists)
        fault.call = noCall;
    faultHit = true;
    errno = fault.error;
    return true;
}
} // namespace

// The module's own calls go through these (linked with --wrap), and on to
// the system unless an error is injected.
extern "C" {
ssize_t __real_write(int, const void*, size_t);
int __real_fsync(int);
int __real_ftruncate(int, off_t);
int __real_fallocate(int, int, off_t, off_t);
int __real_openat(int, const char*, int, ...);
int __real_renameat(int, const char*, int, const char*);
int __real_linkat(int, const char*, int, const char*, int);
int __real_fchmod(int, mode_t);
int __real_fchown(int, uid_t, gid_t);
ssize_t __real_read(int, void*, size_t);
ssize_t __real_pwrite(int, const void*, size_t, off_t);

ssize_t __wrap_write(int fd, const void* data, size_t size)
{
    return injected(callWrite) ? -1 : __real_write(fd, data, size);
}
int __wrap_fsync(int fd)
{
    return injected(callFsync) ? -1 : __real_fsync(fd);
}
int __wrap_ftruncate(int fd, off_t length)
{
    return injected(callFtruncate) ? -1 : __real_ftruncate(fd, length);
}
int __wrap_fallocate(int fd, int mode, off_t offset, off_t length)
{
    return injected(callFallocate) ? -1 : __real_fallocate(fd, mode, offset, length);
}
int __wrap_openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && injected(callTmpfile))
        return -1;
    return injected(callOpenat) ? -1 : __real_openat(folder, path, flags, mode);
}
int __wrap_renameat(int from, const char* old, int to, const char* name)
{
    return injected(callRenameat) ? -1 : __real_renameat(from, old, to, name);
}
int __wrap_linkat(int from, const char* old, int to, const char* name, int flags)
{
    return injected(callLinkat) ? -1 : __real_linkat(from, old, to, name, flags);
}
int __wrap_fchmod(int fd, mode_t mode)
{
    return injected(callFchmod) ? -1 : __real_fchmod(fd, mode);
}
int __wrap_fchown(int fd, uid_t owner, gid_t group)
{
    return injected(callFchown) ? -1 : __real_fchown(fd, owner, group);
}
ssize_t __wrap_read(int fd, void* buffer, size_t size)
{
    return injected(callRead) ? -1 : __real_read(fd, buffer, size);
}
ssize_t __wrap_pwrite(int fd, const void* data, size_t size, off_t offset)
{
    return injected(callPwrite) ? -1 : __real_pwrite(fd, data, size, offset);
}
}

namespace
{
// --- The scratch folder ---------------------------------------------------

fs::path scratch;
fs::path folder; // scratch/d: where the target is
const std::string targetName = "t.txt";

class Input
{
public:
    Input(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // A text: a length byte and that many bytes; now and then a large one,
    // around the 2 MiB at which a read asks for large pages.
    std::string text()
    {
        const uint8_t kind = byte();
        if (kind >= 0xFC)
        {
            const size_t length = (size_t{2} << 20) - 4096 + 2048 * (kind - 0xFC) + byte();
            std::string large = "large text ";
            while (large.size() < length)
                large += large;
            large.resize(length);
            return large;
        }
        std::string bytes;
        for (size_t i = 0; i < kind && more(); ++i)
            bytes.push_back(static_cast<char>(byte()));
        return bytes;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

std::optional<std::string> contentOf(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A backup's text: what follows its record line, or all of it when it has
// none.
std::optional<std::string> textOfBackup(const std::optional<std::string>& content)
{
    if (!content)
        return std::nullopt;
    if (content->size() >= gmpi_sdk::platform::backupRecordLength &&
        gmpi_sdk::platform::parseBackupRecord(std::string_view(*content).substr(0, gmpi_sdk::platform::backupRecordLength)))
        return content->substr(gmpi_sdk::platform::backupRecordLength);
    return content;
}

void put(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every name in the scratch folder, recursively (links not followed).
std::set<std::string> names()
{
    std::set<std::string> all;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(scratch, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        all.insert(it->path().lexically_relative(scratch).string());
    return all;
}

enum class Target
{
    missing,
    regular,
    linkBeside,
    linkIntoSubfolder,
    danglingLink,
    linkLoop,
    linkToDevice,
    hardLinked,
    fifo,
    folder,
    kinds,
};

struct Setup
{
    Target target = Target::missing;
    std::string old;           // what the target's file holds
    std::optional<std::string> leftoverBackup; // its text
    fs::path file;             // where the target's bytes live
    fs::path otherName;        // a second hard link, when there is one

    // Where a save in place keeps the old text: beside the file the links
    // lead to.
    fs::path backup() const { return file.parent_path() / ("." + file.filename().string() + ".textfile-backup"); }
};

Setup prepare(Input& input)
{
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::create_directories(folder / "sub", ignored);

    Setup setup;
    setup.target = static_cast<Target>(input.byte() % static_cast<int>(Target::kinds));
    setup.old = input.text();
    const fs::path target = folder / targetName;
    setup.file = target;
    switch (setup.target)
    {
    case Target::missing: break;
    case Target::regular: put(target, setup.old); break;
    case Target::linkBeside:
        setup.file = folder / "real.txt";
        put(setup.file, setup.old);
        fs::create_symlink("real.txt", target, ignored);
        break;
    case Target::linkIntoSubfolder:
        setup.file = folder / "sub" / "real.txt";
        put(setup.file, setup.old);
        fs::create_symlink(setup.file, target, ignored);
        break;
    case Target::danglingLink: fs::create_symlink("sub/none/x.txt", target, ignored); break;
    case Target::linkLoop:
        fs::create_symlink("loop.txt", target, ignored);
        fs::create_symlink(targetName, folder / "loop.txt", ignored);
        break;
    case Target::linkToDevice: fs::create_symlink("/dev/null", target, ignored); break;
    case Target::hardLinked:
        put(target, setup.old);
        setup.otherName = folder / "sub" / "other-name.txt";
        fs::create_hard_link(target, setup.otherName, ignored);
        break;
    case Target::fifo: mkfifo(target.c_str(), 0600); break;
    case Target::folder: fs::create_directory(target, ignored); break;
    case Target::kinds: break;
    }

    // Leftovers of earlier saves.
    const uint8_t leftovers = input.byte();
    const fs::path leftoverFolder = setup.file.parent_path();
    if (leftovers & 1) // a process that has ended (no process id is this large)
        put(leftoverFolder / ".textfile-save-7ffffffe0123456789abcdef.tmp", "stale");
    if (leftovers & 2)
    {
        char name[64];
        std::snprintf(name, sizeof name, ".textfile-save-%08x0123456789abcdef.tmp", static_cast<unsigned>(getpid()));
        put(leftoverFolder / name, "running");
    }
    if (leftovers & 4)
    {
        setup.leftoverBackup = input.text();
        put(setup.backup(), *setup.leftoverBackup);
    }
    else if (leftovers & 8)
        fs::create_directory(setup.backup(), ignored);
    return setup;
}

bool isFile(Target target)
{
    return target == Target::regular || target == Target::linkBeside || target == Target::linkIntoSubfolder ||
           target == Target::hardLinked;
}

// The error of the next call, if the input asks for one.
void chooseFault(Input& input)
{
    const uint8_t what = input.byte();
    fault = Fault{};
    faultHit = false;
    if (what < 0x80)
        return;
    static const int errors[] = {EIO, ENOSPC, EDQUOT, EFBIG, EPERM, EACCES, EINTR, EROFS, EMFILE, ENOMEM};
    fault.call = static_cast<Call>(what % callKinds);
    fault.countdown = input.byte() % 8;
    fault.persists = (what & 0x40) != 0;
    fault.error = errors[input.byte() % std::size(errors)];
    // A signal interrupts a call now and then, never every call from then on.
    if (fault.persists && fault.error == EINTR)
        fault.error = EIO;
}

// A file-size limit for the next call, if the input asks for one.
std::optional<rlim_t> chooseLimit(Input& input)
{
    const uint8_t what = input.byte();
    if (what < 0xC0)
        return std::nullopt;
    return static_cast<rlim_t>(what - 0xC0) * 16;
}

class Limit
{
public:
    explicit Limit(std::optional<rlim_t> bytes)
    {
        if (!bytes)
            return;
        // A write past the limit then fails with EFBIG instead of ending the
        // process (libFuzzer has a handler of its own for the signal).
        savedHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit lower = saved;
        lower.rlim_cur = *bytes;
        set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~Limit()
    {
        if (set)
            setrlimit(RLIMIT_FSIZE, &saved);
        if (savedHandler != SIG_ERR)
            signal(SIGXFSZ, savedHandler);
    }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

private:
    struct rlimit saved {};
    bool set = false;
    void (*savedHandler)(int) = SIG_ERR;
};

void save(Input& input, Setup& setup)
{
    const std::string text = input.text();
    chooseFault(input);
    const std::optional<rlim_t> limit = chooseLimit(input);
    const std::set<std::string> before = names();
    const std::optional<std::string> leftover = contentOf(setup.backup());
    const std::optional<std::string> oldBackup = textOfBackup(leftover);
    // A leftover without a record that is not the file's text: nothing tells
    // a mix from a newer whole text, so a save in place writes nothing.
    const bool undecidable = setup.target == Target::hardLinked && leftover && oldBackup == leftover &&
                             *leftover != setup.old;

    bool answer;
    {
        Limit lowered(limit);
        answer = writeTextFile((folder / targetName).string(), text);
    }
    fault = Fault{};

    const std::set<std::string> after = names();
    const std::string target = (folder / targetName).lexically_relative(scratch).string();
    const std::string backup = setup.backup().lexically_relative(scratch).string();
    for (const std::string& name : after)
    {
        if (before.count(name) || (answer && name == target))
            continue;
        if (!answer && name == backup)
            continue;
        std::fprintf(stderr, "left behind: %s\n", name.c_str());
        fail("a save left a name behind that was not there before");
    }

    std::error_code ignored;
    const bool wasLink = setup.target == Target::linkBeside || setup.target == Target::linkIntoSubfolder ||
                         setup.target == Target::danglingLink || setup.target == Target::linkLoop ||
                         setup.target == Target::linkToDevice;
    if (wasLink)
        check(fs::is_symlink(folder / targetName, ignored), "a symbolic link is no longer a link");

    const std::optional<std::string> now = contentOf(setup.file);
    if (setup.target == Target::missing || isFile(setup.target))
    {
        if (answer)
        {
            check(now == text, "a save answered true but the file does not hold the new text");
            if (!setup.otherName.empty())
                check(contentOf(setup.otherName) == text, "a file's other name does not show the new text");
            // (An error injected into the look for it may keep one that
            // was there before.)
            check(faultHit || !fs::exists(setup.backup(), ignored) || fs::is_directory(setup.backup(), ignored),
                  "a save answered true and left the backup of the old text");
        }
        else if (setup.target == Target::missing)
        {
            check(!now, "a failed save of a new file left the file");
        }
        else
        {
            const bool oldWhole = now == setup.old || (oldBackup && now == *oldBackup);
            const std::optional<std::string> kept = textOfBackup(contentOf(setup.backup()));
            const bool backupWhole = kept && (*kept == setup.old || (oldBackup && *kept == *oldBackup));
            check(oldWhole || backupWhole, "a failed save left neither the old text nor its backup whole");
        }
        if (undecidable)
        {
            check(!answer && now == setup.old && contentOf(setup.backup()) == leftover,
                  "a save in place beside a leftover it cannot judge changed the file or the leftover");
        }
        else if (!faultHit && !limit && (setup.target == Target::missing || isFile(setup.target)) &&
                 !fs::is_directory(setup.backup(), ignored))
            check(answer, "a save with nothing in its way answered false");
    }
    else if (setup.target != Target::linkToDevice)
    {
        check(!answer, "a save into a link that leads nowhere, a FIFO without reader or a folder answered true");
    }
    if (answer && (setup.target == Target::missing || isFile(setup.target)))
    {
        setup.old = text;
        if (setup.target == Target::missing)
            setup.target = Target::regular;
    }
    else if (!answer && now && isFile(setup.target))
        setup.old = *now;
}

void load(Input& input, const Setup& setup)
{
    const uint8_t bound = input.byte();
    const size_t maxBytes = bound >= 0xF0 ? SIZE_MAX : static_cast<size_t>(bound) * 24;
    chooseFault(input);
    const std::optional<std::string> read = readTextFile((folder / targetName).string(), maxBytes);
    fault = Fault{};
    const std::optional<std::string> content = contentOf(setup.file);
    const bool regular = isFile(setup.target) && content;
    if (read)
    {
        check(regular && *read == *content, "a load read something other than the file's whole content");
        check(read->size() <= maxBytes, "a load read more than its limit");
    }
    else if (regular && content->size() <= maxBytes && !faultHit)
        fail("a load of a regular file within the limit read nothing");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    scratch = base / ("textfile-file-path-" + std::to_string(getpid()));
    folder = scratch / "d";
    fs::create_directories(folder, error);
    if (error)
        fail("cannot make the scratch folder");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    Setup setup = prepare(input);
    for (int step = 0; step < 4 && input.more(); ++step)
    {
        if (input.byte() % 3 == 0)
            load(input, setup);
        else
            save(input, setup);
    }
    return 0;
}
