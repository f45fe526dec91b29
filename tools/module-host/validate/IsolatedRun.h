#pragma once

// Runs one group of checks in a child process with a time limit, so that a
// crash, a hang, an abort or an escaped exception in the module ends the
// child and not the validator. The platform decides how the child is made:
// system/posix forks and runs the group in the copy; system/windows
// starts module-host again with the arguments that run the same group
// (validate --child-group). Either way the child reports through a
// ParentChannel, line by line.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ParentChannel.h"

namespace module_host::validate
{
struct IsolatedRun
{
    // Runs the group inside a forked child (where the platform forks).
    std::function<void(ParentChannel&)> runInChild;
    // The module-host arguments, after the program, that run the same group
    // in a new process writing its lines to standard output (where the
    // platform starts a new process).
    std::vector<std::string> childArguments;
    // A program the child runs under (a memory checker and its arguments),
    // or none: where the platform forks, the child then starts module-host
    // again under it with childArguments instead of running runInChild.
    std::vector<std::string> wrapper;
    // The child's current folder.
    std::string workingFolder;
    std::chrono::milliseconds timeLimit{10000};
    // Asked a few times a second while the child runs: a text ends the
    // child at once, as timed out, with that text as how it ended. May be
    // asked on another thread than the lines arrive on.
    std::function<std::string()> overdue;
};

struct IsolatedEnd
{
    enum class Kind
    {
        Exited,      // ended by itself with exitCode
        Crashed,     // ended by a signal or an unhandled exception: how says which
        TimedOut,    // killed at the time limit
        NotStarted,  // the child could not be made: how says why
    };
    Kind kind = Kind::Exited;
    int exitCode = 0;
    std::string how;
};

// Answers how the child ended; every line it sent went to onLine first.
IsolatedEnd runIsolated(const IsolatedRun& run, const std::function<void(const std::string&)>& onLine);

// "2 s", "1.5 s": a time limit as messages show it.
std::string secondsText(std::chrono::milliseconds limit);

// The channel of a child started with --child-group: standard output.
std::unique_ptr<ParentChannel> channelOnStandardOutput();

// Bytes that end exactly where an inaccessible page begins, so that reading
// one byte past them faults at once.
class GuardedBytes
{
public:
    explicit GuardedBytes(size_t capacity);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The address at which count bytes end at the guard page (count up to
    // the capacity given at construction).
    unsigned char* endingAtGuard(size_t count);
    // Makes the last count bytes (whole pages) unreadable, so that a module
    // that kept a pointer to a lent value faults when it reads it later;
    // unseal makes them usable again for the next value.
    void seal(size_t count);
    void unseal();

private:
    unsigned char* base = nullptr;
    size_t accessible = 0;
    size_t total = 0;
    size_t page = 0;
    size_t sealedFrom = 0; // accessible when nothing is sealed
};

// The stack a host's thread has: Windows gives a thread 1 MiB.
constexpr size_t hostThreadStackBytes = size_t(1) << 20;

// Runs body on a new thread with a stack of stackBytes, as a host's own
// thread would run the calls, and waits for it to end. A fault of memory on
// it is reported as on the first thread (it has an alternate signal stack
// where the platform has signals, so that an overflow of its stack is
// reported too).
void runOnHostThread(size_t stackBytes, const std::function<void()>& body);

// The calling thread's stack: its lowest address and size (0 and 0 when the
// platform does not tell).
struct StackRange
{
    uint64_t low = 0;
    uint64_t size = 0;
};
StackRange currentThreadStack();

// Whether this program runs with a sanitizer's runtime (whose own frames and
// reservations are larger than a host's).
bool underSanitizer();

// Limits the process's address space to its present size and extra bytes
// more, as a host's is limited (a 32-bit host has a few GiB in all), where
// the platform can; answers whether it did.
bool limitAddressSpace(uint64_t extra);

// The memory checker installed (valgrind on Linux), or none.
std::optional<std::string> memoryChecker();
// Whether this process runs under the memory checker (told by the parent).
bool underMemoryChecker();

// Makes folder this process's temporary folder (TMPDIR; TMP and TEMP on
// Windows), for what a module puts there to be seen.
void useTemporaryFolder(const std::string& folder);

// Ends a process this one started (one the module left running).
void endProcess(long long id);

// Whether a library of this full path is still loaded in this process.
bool libraryStillLoaded(const std::string& fullPath);
} // namespace module_host::validate
