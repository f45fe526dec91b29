// The process's folder, its attributes (what fork copies and exec keeps),
// the calling thread's, the C library's, threads, descriptors, memory and
// what a module may leave behind, read from the system (/proc where Linux
// has it), and standard output and error drained from pipes.

#include "validate/ProcessState.h"

#include <dirent.h>
#include <link.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/personality.h>
#include <sys/prctl.h>
#endif
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#if defined(__GLIBC__)
#include <fpu_control.h>
#endif
#endif
#include <algorithm>
#include <cfenv>
#include <clocale>
#include <cstdlib>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>

namespace module_host::validate
{
namespace
{
// Both ends are -1 until captureStandardStreams has made the pipe. Afterwards only the read end
// may be used: the write end is closed there, though its number stays in the array.
int captureEnds[2][2] = {{-1, -1}, {-1, -1}}; // [stream][read, write]
// A duplicate of standard error as it was before the capture, or -1 while there is none.
int savedError = -1;

// Reads what is waiting and returns. It relies on the read end being non-blocking: an empty pipe
// then fails with EAGAIN and ends the loop, where a blocking read would wait for as long as the
// standard stream holds the other end open. A descriptor of -1 gives an empty text.
std::string drain(int descriptor)
{
    std::string bytes;
    if (descriptor < 0)
        return bytes;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0)
        {
            bytes.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return bytes;
    }
}

// Writes straight to a descriptor. It sets up no put area, so single characters arrive in overflow
// and strings in xsputn, and nothing is left in memory if the process ends suddenly. The
// descriptor is borrowed and not closed here.
class DescriptorBuffer final : public std::streambuf
{
public:
    explicit DescriptorBuffer(int descriptor) : descriptor(descriptor) {}

protected:
    int_type overflow(int_type c) override
    {
        // An overflow with eof carries no character to write. As nothing is ever held back, it is
        // answered with success, which not_eof stands for.
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char byte = static_cast<char>(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        // write may take only a part, so the rest is offered again. After a failure the count
        // returned is smaller than the one asked for, from which the stream learns of the error.
        std::streamsize left = count;
        while (left > 0)
        {
            const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            data += written;
            left -= written;
        }
        return count - left;
    }

private:
    int descriptor;
};

// Entries whose name starts with a dot are left out, "." and ".." among them. A folder that cannot
// be opened gives -1, so that it differs from an empty one.
int countEntries(const char* folder)
{
    DIR* listing = opendir(folder);
    if (!listing)
        return -1;
    int entries = 0;
    while (const dirent* entry = readdir(listing))
        entries += entry->d_name[0] != '.';
    closedir(listing);
    return entries;
}

// A mask of 18 gives "0022".
std::string octal(int mask)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mask));
    return text;
}


// A set of signals 2 and 15 gives "signals 2 15".
std::string signalSetText(const sigset_t& set)
{
    std::string text;
    for (int number = 1; number < NSIG; ++number)
        if (sigismember(&set, number) == 1)
            text += (text.empty() ? "signals " : " ") + std::to_string(number);
    return text.empty() ? "none" : text;
}

std::string linkTarget(const char* path)
{
    char target[4096];
    const ssize_t length = readlink(path, target, sizeof target);
    // readlink writes no terminating zero, so the length it answers bounds the string.
    return length < 0 ? std::string("unknown") : std::string(target, static_cast<size_t>(length));
}

std::string limitText(rlim_t value)
{
    return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(static_cast<unsigned long long>(value));
}

// readLimits walks this table: a resource entered here appears in both the fingerprint and the
// texts.
const std::pair<int, const char*> limitNames[] = {
    {RLIMIT_AS, "RLIMIT_AS"},         {RLIMIT_CORE, "RLIMIT_CORE"},     {RLIMIT_CPU, "RLIMIT_CPU"},
    {RLIMIT_DATA, "RLIMIT_DATA"},     {RLIMIT_FSIZE, "RLIMIT_FSIZE"},   {RLIMIT_NOFILE, "RLIMIT_NOFILE"},
    {RLIMIT_STACK, "RLIMIT_STACK"},
#if defined(__linux__)
    {RLIMIT_LOCKS, "RLIMIT_LOCKS"},   {RLIMIT_MEMLOCK, "RLIMIT_MEMLOCK"}, {RLIMIT_MSGQUEUE, "RLIMIT_MSGQUEUE"},
    {RLIMIT_NICE, "RLIMIT_NICE"},     {RLIMIT_NPROC, "RLIMIT_NPROC"},   {RLIMIT_RSS, "RLIMIT_RSS"},
    {RLIMIT_RTPRIO, "RLIMIT_RTPRIO"}, {RLIMIT_RTTIME, "RLIMIT_RTTIME"}, {RLIMIT_SIGPENDING, "RLIMIT_SIGPENDING"},
#endif
};

std::string bufferingText(std::FILE* stream)
{
#if defined(__GLIBC__)
    if (__flbf(stream))
        return "line-buffered";
    // An unbuffered stream has a buffer of one byte; a fresh one none yet.
    return __fbufsize(stream) == 1 ? "unbuffered" : "fully buffered";
#else
    (void)stream;
    return "unknown";
#endif
}

// The rounding, precision, exception traps and flush-to-zero settings of the
// floating-point unit, without its exception flags.
std::string floatingPointControl()
{
    std::string text;
#if defined(__GLIBC__)
    text += "traps " + hexText(static_cast<unsigned>(fegetexcept()));
#endif
#if defined(__x86_64__) || defined(__i386__)
    // MXCSR: its masks, rounding, flush-to-zero and denormals-are-zero bits
    // (the low six bits are flags).
    text += ", MXCSR control " + hexText(_mm_getcsr() & ~0x3Fu);
#if defined(__GLIBC__)
    // The x87 unit has a control word of its own beside MXCSR, so a module can change the one and
    // leave the other as it was.
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    text += ", x87 control word " + hexText(word);
#endif
#elif defined(__aarch64__) && defined(__GLIBC__)
    // Only the control register is taken from the environment; the status register next to it
    // holds the exception flags.
    fenv_t environment;
    fegetenv(&environment);
    text += ", FPCR " + hexText(environment.__fpcr);
#endif
    return text;
}
} // namespace

namespace
{
// Signal names are made once: strsignal is slow, and this runs after every call.
const std::vector<std::string>& signalNames()
{
    // Indexed by signal number; entry 0 stays empty because signals count from 1.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all(NSIG);
        for (int number = 1; number < NSIG; ++number)
            all[number] = signalName(number);
        return all;
    }();
    return names;
}

// Signal n sits in bit n - 1, the layout SigCgt has in the status too: signals 2 and 15 give
// 0x4002. Numbers above 64 are left out, as a shift by 64 or more is undefined.
unsigned long long signalSetBits(const sigset_t& set)
{
    unsigned long long bits = 0;
    for (int number = 1; number < NSIG && number <= 64; ++number)
        if (sigismember(&set, number) == 1)
            bits |= 1ull << (number - 1);
    return bits;
}

#if defined(__linux__)
// The lines of the calling thread's status that stand for attributes read
// one by one otherwise: the umask, the signals pending, blocked, ignored and
// caught, the ids, groups, capabilities, flags and CPUs. One read instead of
// some hundred calls: after every call, this and the handlers of the caught
// signals make the fingerprint.
const char* const statusLines[] = {"Umask:",  "SigPnd:", "ShdPnd:", "SigBlk:",     "SigIgn:",      "SigCgt:",
                                   "Uid:",    "Gid:",    "Groups:", "NoNewPrivs:", "Seccomp:",     "Cpus_allowed:",
                                   "CapInh:", "CapPrm:", "CapEff:", "CapBnd:",     "CapAmb:"};

// Answers the caught signals (SigCgt), or all when the status cannot be read.
unsigned long long readStatus(StateReader& reader)
{
    char buffer[8192];
    // Kept open, read again from its start each time: the fingerprint runs
    // after every call. (The first fingerprint of a group opens it, before
    // the group counts its descriptors.)
    static thread_local int file = -1;
    // thread-self leads to the thread that opens it, which is why the descriptor is kept per
    // thread: a shared one would go on showing the state of the thread that came first.
    if (file < 0)
        file = open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    // All bits set tells readProcessState that there is no status to go by, and everything is then
    // read one by one.
    if (file < 0)
        return ~0ull;
    // Reading at offset 0 has the kernel make the text anew, and needs no seek between two
    // fingerprints.
    const ssize_t got = pread(file, buffer, sizeof buffer - 1, 0);
    if (got <= 0)
        return ~0ull;
    const std::string_view status(buffer, static_cast<size_t>(got));
    unsigned long long caught = ~0ull;
    size_t start = 0;
    while (start < status.size())
    {
        size_t end = status.find('\n', start);
        if (end == std::string_view::npos)
            end = status.size();
        const std::string_view line = status.substr(start, end - start);
        for (const char* key : statusLines)
            if (line.rfind(key, 0) == 0)
            {
                // The whole line goes in, key included. Name and text may be empty because this
                // function is called only when the reader takes no texts.
                reader.addBytes(line, [] { return ""; }, [] { return std::string(); });
                // The key is seven characters long, and strtoull skips the tab after it. "SigCgt:"
                // followed by 0000000000004002 gives 0x4002, signals 2 and 15.
                if (std::string_view(key) == "SigCgt:")
                    caught = std::strtoull(std::string(line.substr(7)).c_str(), nullptr, 16);
                break;
            }
        start = end + 1;
    }
    return caught;
}

// The thread's capability sets, by name, for the texts (the fingerprint has
// them in the status lines).
void readCapabilities(StateReader& reader)
{
    std::ifstream status("/proc/thread-self/status");
    const std::pair<const char*, const char*> sets[] = {
        {"CapInh:", "the thread's inheritable capabilities (capset)"},
        {"CapPrm:", "the thread's permitted capabilities (capset)"},
        {"CapEff:", "the thread's effective capabilities (capset)"},
        {"CapBnd:", "the capability bounding set (PR_CAPBSET_DROP)"},
        {"CapAmb:", "the thread's ambient capabilities (PR_CAP_AMBIENT)"}};
    for (std::string line; std::getline(status, line);)
        for (const auto& [key, name] : sets)
            if (line.rfind(key, 0) == 0)
            {
                // The status gives these sets as hexadecimal digits without a 0x in front, hence
                // the explicit base.
                const unsigned long long bits = std::strtoull(line.c_str() + std::strlen(key), nullptr, 16);
                // name is a structured binding, which C++17 lets a lambda capture only through an
                // initializer such as this one.
                reader.add(bits, [name = name] { return name; }, [&] { return hexText(bits); });
            }
}
#endif

// Adds up to three entries per signal: the handler, its flags and its mask. With caught at 0x4002,
// sigaction is asked only about signals 2 and 15 and those above 64; with all bits set it is asked
// about each signal but the two skipped first.
void readSignals(StateReader& reader, unsigned long long caught)
{
    for (int number = 1; number < NSIG; ++number)
    {
        // The system lets nobody handle or ignore these two, so there is nothing to compare.
        if (number == SIGKILL || number == SIGSTOP)
            continue;
        // For the fingerprint only the caught signals are read one by one:
        // which signals are ignored or caught is in the status already.
        if (caught != ~0ull && number <= 64 && !(caught >> (number - 1) & 1))
            continue;
        struct sigaction action;
        // The C library keeps some real-time signals for itself and refuses to tell about them;
        // they are passed over.
        if (sigaction(number, nullptr, &action) != 0)
            continue;
        const std::string& name = signalNames()[number];
        // The two members may share storage, and SA_SIGINFO tells which of them was set.
        const uintptr_t handler = (action.sa_flags & SA_SIGINFO) ? reinterpret_cast<uintptr_t>(action.sa_sigaction)
                                                                 : reinterpret_cast<uintptr_t>(action.sa_handler);
        // The lambdas refer to locals of this round of the loop, so they are valid only during the
        // call of add.
        reader.add(handler, [&] { return "the handling of " + name; }, [&] { return handlerText(handler); });
        // The flags and the mask matter only to a handler (SA_RESTART decides
        // whether the host's reads are interrupted).
        if (handler == reinterpret_cast<uintptr_t>(SIG_DFL) || handler == reinterpret_cast<uintptr_t>(SIG_IGN))
            continue;
        // The cast through unsigned prevents sign extension: SA_RESETHAND is the top bit of the
        // int, and widening it directly would set the upper 32 bits too.
        const auto flags = static_cast<unsigned long long>(static_cast<unsigned>(action.sa_flags));
        reader.add(flags, [&] { return "the flags of " + name + "'s handler (sa_flags)"; }, [&] { return hexText(flags); });
        const sigset_t mask = action.sa_mask;
        reader.add(signalSetBits(mask), [&] { return "the signals blocked in " + name + "'s handler (sa_mask)"; },
                   [&] { return signalSetText(mask); });
    }
}

void readLimits(StateReader& reader)
{
    for (const auto& [resource, name] : limitNames)
    {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0)
            continue;
        // Soft and hard limit are folded into one number. 1024 with a hard limit of 4096 gives
        // 1024 * 31 + 4096 = 35840; lowering the soft one to 512 gives 19968. An unlimited value
        // wraps around, which does no harm to a number that is only compared.
        reader.add(static_cast<unsigned long long>(limit.rlim_cur) * 31 + limit.rlim_max,
                   [name = name] { return std::string("the limit ") + name + " (setrlimit)"; },
                   [&] { return limitText(limit.rlim_cur) + " (hard " + limitText(limit.rlim_max) + ")"; });
    }
}

void readGroupAndSession(StateReader& reader)
{
    reader.add(static_cast<unsigned long long>(getpgrp()), [] { return "the process group (setpgid)"; },
               [] { return std::to_string(static_cast<long long>(getpgrp())); });
    reader.add(static_cast<unsigned long long>(getsid(0)), [] { return "the session (setsid)"; },
               [] { return std::to_string(static_cast<long long>(getsid(0))); });
}

// The ids and groups (in the thread's status too).
void readIdentity(StateReader& reader)
{
    uid_t users[3] = {};
    gid_t groups[3] = {};
    if (getresuid(&users[0], &users[1], &users[2]) == 0 && getresgid(&groups[0], &groups[1], &groups[2]) == 0)
    {
        const auto text = [](const auto& ids) {
            return std::to_string(ids[0]) + "/" + std::to_string(ids[1]) + "/" + std::to_string(ids[2]);
        };
        // Ids below 2^20 each get a field of their own: 1/2/3 becomes 2^40 + 2 * 2^20 + 3. The
        // text gives the three ids in full.
        reader.add(static_cast<unsigned long long>(users[0]) << 40 ^ static_cast<unsigned long long>(users[1]) << 20 ^
                       users[2],
                   [] { return "the real, effective and saved user ids (setuid)"; }, [&] { return text(users); });
        reader.add(static_cast<unsigned long long>(groups[0]) << 40 ^
                       static_cast<unsigned long long>(groups[1]) << 20 ^ groups[2],
                   [] { return "the real, effective and saved group ids (setgid)"; }, [&] { return text(groups); });
    }
    // With more than 256 groups getgroups fails and answers -1. The bytes are then empty and the
    // text says "unknown", which keeps that case apart from "none".
    gid_t supplementary[256];
    const int count = getgroups(256, supplementary);
    reader.addBytes(std::string_view(reinterpret_cast<const char*>(supplementary),
                                     count > 0 ? static_cast<size_t>(count) * sizeof(gid_t) : 0),
                    [] { return "the supplementary groups (setgroups)"; },
                    [&] {
                        std::string text;
                        for (int i = 0; i < count; ++i)
                            text += (i ? " " : "") + std::to_string(supplementary[i]);
                        return count < 0 ? std::string("unknown") : text.empty() ? std::string("none") : text;
                    });
}

void readTimersAndSignals(StateReader& reader, bool oneByOne)
{
    const std::pair<int, const char*> timers[] = {
        {ITIMER_REAL, "the interval timer ITIMER_REAL (setitimer, alarm)"},
        {ITIMER_VIRTUAL, "the interval timer ITIMER_VIRTUAL (setitimer)"},
        {ITIMER_PROF, "the interval timer ITIMER_PROF (setitimer)"}};
    for (const auto& [which, name] : timers)
    {
        // A timer that cannot be read adds no entry.
        itimerval timer{};
        if (getitimer(which, &timer) != 0)
            continue;
        // Armed or not, and how often: the time left changes by itself.
        const bool armed = timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0;
        const unsigned long long every =
            static_cast<unsigned long long>(timer.it_interval.tv_sec) * 1000000 + timer.it_interval.tv_usec;
        // The 1 added tells a timer that fires once from one that is off: off gives 0, armed once
        // gives 1, and armed every 10000 us gives 10001.
        reader.add(armed ? every + 1 : 0, [name = name] { return name; }, [&] {
            return !armed ? std::string("off")
                          : every ? "armed, every " + std::to_string(every) + " us" : std::string("armed, once");
        });
    }
    // The status lines hold the pending signals as well, so the extra call is made only when
    // reading one by one.
    sigset_t pending;
    sigemptyset(&pending);
    if (oneByOne && sigpending(&pending) == 0)
        reader.add(signalSetBits(pending), [] { return "the pending signals (sigpending)"; },
                   [&] { return signalSetText(pending); });
}

void readScheduling(StateReader& reader, bool oneByOne)
{
    // -1 is a valid nice value as well as the sign of an error, so only errno, cleared beforehand,
    // can tell them apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        reader.add(static_cast<unsigned long long>(nice), [] { return "the nice value (setpriority, nice)"; },
                   [&] { return std::to_string(nice); });
    const int policy = sched_getscheduler(0);
    sched_param parameters{};
    sched_getparam(0, &parameters);
    // The policy takes the upper 32 bits and the priority the lower ones: policy 1 with priority
    // 10 gives 4294967306.
    reader.add(static_cast<unsigned long long>(policy) << 32 ^ static_cast<unsigned>(parameters.sched_priority),
               [] { return "the scheduling policy and priority (sched_setscheduler)"; },
               [&] { return "policy " + std::to_string(policy) + ", priority " + std::to_string(parameters.sched_priority); });
    // The set is cleared first and added only if the system filled it in. The comparison goes over
    // its raw bytes, the text over the CPU numbers.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (oneByOne && sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        reader.addBytes(std::string_view(reinterpret_cast<const char*>(&cpus), sizeof cpus),
                        [] { return "the CPU affinity (sched_setaffinity)"; }, [&] {
                            std::string text;
                            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                                if (CPU_ISSET(cpu, &cpus))
                                    text += (text.empty() ? "CPUs " : " ") + std::to_string(cpu);
                            return text;
                        });
}

void readKernelFlags(StateReader& reader, bool oneByOne)
{
#if defined(__linux__)
    // The argument 0xffffffff asks for the current domain without setting one.
    const unsigned long long domain = static_cast<unsigned>(personality(0xffffffff));
    reader.add(domain, [] { return "the execution domain (personality)"; }, [&] { return hexText(domain); });
    const std::pair<int, const char*> flags[] = {
        {PR_GET_DUMPABLE, "the dumpable flag (PR_SET_DUMPABLE)"},
        {PR_GET_NO_NEW_PRIVS, "the no-new-privileges flag (PR_SET_NO_NEW_PRIVS)"},
        {PR_GET_CHILD_SUBREAPER, "the child subreaper flag (PR_SET_CHILD_SUBREAPER)"},
        {PR_GET_KEEPCAPS, "the keep-capabilities flag (PR_SET_KEEPCAPS)"},
        {PR_GET_TIMERSLACK, "the timer slack (PR_SET_TIMERSLACK)"},
        {PR_GET_SECCOMP, "the seccomp mode (PR_SET_SECCOMP)"}};
    for (const auto& [option, name] : flags)
    {
        if (!oneByOne && (option == PR_GET_NO_NEW_PRIVS || option == PR_GET_SECCOMP))
            continue; // in the status
        int value = 0;
        // The subreaper's answer comes back through the pointer; the others' as the result.
        const int answer = option == PR_GET_CHILD_SUBREAPER ? (prctl(option, &value, 0, 0, 0), value)
                                                            : prctl(option, 0, 0, 0, 0);
        // An option the kernel does not know answers -1 and is entered as such; it compares equal
        // as long as the answer stays the same.
        reader.add(static_cast<unsigned long long>(answer), [name = name] { return name; },
                   [&] { return std::to_string(answer); });
    }
    int deathSignal = 0;
    // This option also answers through the pointer, and its result tells only whether the call
    // worked.
    if (prctl(PR_GET_PDEATHSIG, &deathSignal, 0, 0, 0) == 0)
        reader.add(static_cast<unsigned long long>(deathSignal), [] { return "the parent-death signal (PR_SET_PDEATHSIG)"; },
                   [&] { return std::to_string(deathSignal); });
#else
    (void)reader;
    (void)oneByOne;
#endif
}

// The calls in here ask about the thread they run on, so two readings can be compared only if they
// were made on the same thread.
void readThread(StateReader& reader, bool oneByOne)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    // Without a new set the call changes nothing, and SIG_BLOCK has no meaning then.
    if (oneByOne && pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0)
        reader.add(signalSetBits(blocked), [] { return "the thread's signal mask (pthread_sigmask)"; },
                   [&] { return signalSetText(blocked); });
    stack_t alternate{};
    if (sigaltstack(nullptr, &alternate) == 0)
    {
        // While the stack is disabled its address and size say nothing, so they are left out and
        // the entry is 0.
        const bool none = (alternate.ss_flags & SS_DISABLE) != 0;
        reader.add(none ? 0 : reinterpret_cast<uintptr_t>(alternate.ss_sp) ^ alternate.ss_size,
                   [] { return "the thread's alternate signal stack (sigaltstack)"; }, [&] {
                       return none ? std::string("none")
                                   : hexText(reinterpret_cast<uintptr_t>(alternate.ss_sp)) + ", " +
                                         std::to_string(alternate.ss_size) + " bytes";
                   });
    }
    // Read by putting a value in and the one found back at once.
    int cancelState = 0, cancelType = 0, ignored = 0;
    // Disabled is the value put in because no cancellation can strike the thread before the old
    // state is back.
    if (pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState) == 0)
    {
        pthread_setcancelstate(cancelState, &ignored);
        reader.add(static_cast<unsigned long long>(cancelState),
                   [] { return "the thread's cancel state (pthread_setcancelstate)"; },
                   [&] { return std::string(cancelState == PTHREAD_CANCEL_ENABLE ? "enabled" : "disabled"); });
    }
    // Deferred is chosen for the same reason: a cancellation then waits for a cancellation point
    // instead of acting in between.
    if (pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &cancelType) == 0)
    {
        pthread_setcanceltype(cancelType, &ignored);
        reader.add(static_cast<unsigned long long>(cancelType),
                   [] { return "the thread's cancel type (pthread_setcanceltype)"; },
                   [&] { return std::string(cancelType == PTHREAD_CANCEL_DEFERRED ? "deferred" : "asynchronous"); });
    }
    // A null locale only asks. The entry says whether the thread has a locale of its own, not
    // which one it is.
    const bool globalLocale = uselocale(static_cast<locale_t>(0)) == LC_GLOBAL_LOCALE;
    reader.add(globalLocale, [] { return "the thread's locale (uselocale)"; },
               [&] { return std::string(globalLocale ? "the global locale" : "a locale of its own"); });
#if defined(__linux__)
    // The kernel writes at most 16 bytes, terminator included, so the buffer has room to spare.
    char name[32] = {};
    if (prctl(PR_GET_NAME, name, 0, 0, 0) == 0)
        reader.addBytes(name, [] { return "the thread's name (PR_SET_NAME)"; },
                        [&] { return "\"" + std::string(name) + "\""; });
#endif
}

void readStreams(StateReader& reader)
{
    const std::pair<std::FILE*, const char*> streams[] = {{stdout, "the buffering of stdout (setvbuf)"},
                                                          {stderr, "the buffering of stderr (setvbuf)"}};
    for (const auto& [stream, name] : streams)
    {
        const std::string buffering = bufferingText(stream);
        reader.addBytes(buffering, [name = name] { return name; }, [&] { return buffering; });
    }
    // Which standard descriptors are terminals is found once.
    static const bool terminal[3] = {isatty(0) == 1, isatty(1) == 1, isatty(2) == 1};
    for (int descriptor = 0; descriptor < 3; ++descriptor)
    {
        termios settings{};
        if (!terminal[descriptor] || tcgetattr(descriptor, &settings) != 0)
            continue;
        // The four flag words are folded into one number for the comparison; the text lists each
        // of them separately.
        reader.add(static_cast<unsigned long long>(settings.c_iflag) ^ static_cast<unsigned long long>(settings.c_oflag) << 16 ^
                       static_cast<unsigned long long>(settings.c_cflag) << 32 ^
                       static_cast<unsigned long long>(settings.c_lflag) << 48,
                   [&] { return "the terminal settings of descriptor " + std::to_string(descriptor) + " (tcsetattr)"; },
                   [&] {
                       return "input " + hexText(settings.c_iflag) + ", output " + hexText(settings.c_oflag) + ", control " +
                              hexText(settings.c_cflag) + ", local " + hexText(settings.c_lflag);
                   });
    }
}

// The descriptors whose flags go into each fingerprint, set by fingerprintDescriptors.
std::vector<int> descriptorsFingerprinted;
// Tells an empty choice from no choice at all. While it is false, readDescriptors walks the whole
// folder for a fingerprint too.
bool descriptorsChosen = false;

// Every descriptor, its flags and those of its open file (O_NONBLOCK, O_APPEND).
void readDescriptors(StateReader& reader)
{
    // The quick way, two fcntl calls for each chosen descriptor and no listing. One closed
    // meanwhile answers -1 to both, which fills both halves with ones and so shows as a change. A
    // descriptor opened since the choice is not noticed here; the walk below, which the texts
    // take, finds it.
    if (!reader.texting() && descriptorsChosen)
    {
        for (const int descriptor : descriptorsFingerprinted)
            reader.addDescriptor(descriptor,
                                 static_cast<unsigned long long>(static_cast<unsigned>(fcntl(descriptor, F_GETFD)))
                                         << 32 |
                                     static_cast<unsigned>(fcntl(descriptor, F_GETFL)),
                                 [] { return std::string(); });
        return;
    }
    DIR* listing = opendir("/proc/self/fd");
    if (!listing)
        return;
    // The listing has a descriptor of its own, which must not appear as part of the process's
    // state.
    const int own = dirfd(listing);
    while (const dirent* entry = readdir(listing))
    {
        if (entry->d_name[0] == '.')
            continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor == own)
            continue;
        const int flags = fcntl(descriptor, F_GETFD);
        const int status = fcntl(descriptor, F_GETFL);
        // Descriptor flags go into the upper half and the status flags of the open file into the
        // lower. The casts through unsigned keep a -1 in the lower half from spilling over the
        // upper one.
        reader.addDescriptor(descriptor, static_cast<unsigned long long>(static_cast<unsigned>(flags)) << 32 |
                                             static_cast<unsigned>(status),
                             [&] {
                                 return linkTarget(("/proc/self/fd/" + std::to_string(descriptor)).c_str()) + ", " +
                                        (flags & FD_CLOEXEC ? "close-on-exec" : "inherited at exec") +
                                        ", status flags " + hexText(static_cast<unsigned>(status));
                             });
    }
    closedir(listing);
}
} // namespace

// Replaces an earlier choice. It affects only readings without texts.
void fingerprintDescriptors(const std::vector<int>& descriptors)
{
    descriptorsFingerprinted = descriptors;
    descriptorsChosen = true;
}

// Works in two ways. Without texts it makes a quick fingerprint, in which one status read stands
// for many single calls; with texts it reads each attribute by itself, with a name and a value for
// a message. The two enter different items, so a reading can be compared only with one of its own
// kind.
void readProcessState(StateReader& reader)
{
    char folder[4096];
    // getcwd fails when the folder was removed or its path does not fit; the folder is then given
    // as empty.
    reader.folder(getcwd(folder, sizeof folder) ? folder : "");
    unsigned long long caught = ~0ull;
#if defined(__linux__)
    if (!reader.texting())
        caught = readStatus(reader);
#endif
    // What the status holds is read one by one only for the texts (or where
    // there is no status).
    const bool oneByOne = reader.texting() || caught == ~0ull;
    // The process: what fork copies and exec keeps.
    const mode_t mask = oneByOne ? umask(022) : 0;
    // The umask can be read only by setting another, so the old one is put back at once. Files
    // that another thread creates in between get 022. A fingerprint avoids this, as the status has
    // an Umask line; the entry below is then a constant 0.
    if (oneByOne)
        umask(mask);
    reader.add(mask, [] { return "the umask"; }, [&] { return octal(static_cast<int>(mask)); });
    // Device and inode identify the folder that "/" leads to, so a chroot shows even though the
    // path stays the same. If stat fails, the zeroed struct gives 0.
    struct stat root{};
    stat("/", &root);
    reader.add(static_cast<unsigned long long>(root.st_dev) << 40 ^ static_cast<unsigned long long>(root.st_ino),
               [] { return "the root folder (chroot)"; }, [] { return "\"" + linkTarget("/proc/self/root") + "\""; });
    readSignals(reader, caught);
    readLimits(reader);
    readGroupAndSession(reader);
    if (oneByOne)
        readIdentity(reader);
#if defined(__linux__)
    if (reader.texting())
        readCapabilities(reader);
#endif
    readTimersAndSignals(reader, oneByOne);
    readScheduling(reader, oneByOne);
    readKernelFlags(reader, oneByOne);
    // The environment: for the fingerprint a hash of every variable.
    unsigned long long hash = 14695981039346656037ull;
    // The terminating zero of each variable is hashed as well, so that moving a character from the
    // end of one variable to the start of the next changes the result. The order of the variables
    // counts too.
    for (char** entry = environ; !reader.texting() && entry && *entry; ++entry)
        for (const char* at = *entry;; ++at)
        {
            hash = (hash ^ static_cast<unsigned char>(*at)) * 1099511628211ull;
            if (!*at)
                break;
        }
    // The hash tells only that something in the environment changed; which variable it was comes
    // out of the texts, where each has an entry of its own.
    if (!reader.texting())
        reader.add(hash, [] { return "the environment"; }, [] { return std::string(); });
    for (char** entry = environ; reader.texting() && entry && *entry; ++entry)
    {
        const std::string_view variable(*entry);
        // An entry need not hold an equals sign. find then answers npos, and substr takes the
        // whole entry as the name. "A=b" gives the name A and the text "b" in quotes.
        const size_t equals = variable.find('=');
        reader.addBytes(
            variable, [&] { return "the environment variable " + std::string(variable.substr(0, equals)); },
            [&] {
                return equals == std::string::npos ? std::string("set without a value")
                                                   : "\"" + std::string(variable.substr(equals + 1)) + "\"";
            });
    }
    // The calling thread: the host's thread every call comes from.
    readThread(reader, oneByOne);
    // The floating-point environment's control (not its exception flags,
    // which any arithmetic raises).
    const std::string control = floatingPointControl();
    reader.addBytes(control, [] { return "the floating-point unit's control (feenableexcept, MXCSR, x87 control word)"; },
                    [&] { return control; });
    readStreams(reader);
    readDescriptors(reader);
    addRuntimeState(reader);
}

ProcessCounts processCounts()
{
    ProcessCounts counts;
    // The task folder has one entry per thread. Where there is no /proc the count is -1.
    counts.threads = countEntries("/proc/self/task");
    const int descriptors = countEntries("/proc/self/fd");
    // Reading the folder opens a descriptor that is listed too: 7 entries mean 6 descriptors. The
    // -1 of a failed listing must stay as it is and not become -2.
    counts.descriptors = descriptors < 0 ? -1 : descriptors - 1; // the listing's own
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // statm counts in pages, with the resident ones second: 500 pages of 4096 bytes are 2048000
    // bytes. If it cannot be read, the field keeps its initial value.
    if (statm >> size >> resident)
        counts.residentBytes = resident * sysconf(_SC_PAGESIZE);
    return counts;
}

namespace
{
// Libraries the C library loads on its own behalf the first time a module
// asks for what they serve, and keeps for the process's life: the unwinder
// (loaded at the first exception or cancellation), name services, character
// set converters.
bool loadedByTheSystem(const char* library)
{
    const std::string_view path(library);
    // Without a slash find_last_of answers npos, and adding 1 wraps it to 0, so the whole text is
    // the name. A path ending in "/libnss_files.so.2" is recognised by its start "libnss_".
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    for (const char* start : {"libgcc_s.so", "libnss_", "libresolv.so", "libidn2.so", "libunistring.so"})
        if (name.rfind(start, 0) == 0)
            return true;
    // Converters are known by their folder, since their file names follow the character sets and
    // have no common start.
    return path.find("/gconv/") != std::string_view::npos;
}

// Called by dl_iterate_phdr for each loaded object. The main program comes with an empty name and
// is passed over. Any answer but 0 would end the walk before the remaining libraries.
int addLibrary(dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name && info->dlpi_name[0] && !loadedByTheSystem(info->dlpi_name))
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    return 0;
}

// The file of a lock, "MAJOR:MINOR:INODE" as /proc/locks gives it (the
// device's numbers in hex): named by the path of a descriptor open on it,
// where one is (a lock lives as long as a descriptor of its file).
std::string lockedFile(const std::string& device)
{
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    const std::string unnamed = "the file " + device + " (device:inode)";
    // "08:01:1234" gives major 8, minor 1 and inode 1234. A text of another form is shown as it
    // came.
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
        return unnamed;
    DIR* listing = opendir("/proc/self/fd");
    if (!listing)
        return unnamed;
    std::string named;
    while (const dirent* entry = readdir(listing))
    {
        struct stat file{};
        if (entry->d_name[0] == '.' || fstat(std::atoi(entry->d_name), &file) != 0)
            continue;
        // Inode numbers repeat from one file system to another, so the device has to match as
        // well.
        if (::major(file.st_dev) == major && ::minor(file.st_dev) == minor && file.st_ino == inode)
        {
            named = "the file " + linkTarget(("/proc/self/fd/" + std::string(entry->d_name)).c_str()) +
                    " (descriptor " + entry->d_name + ")";
            break;
        }
    }
    closedir(listing);
    return named.empty() ? unnamed : named;
}

// Gives an empty line when the file cannot be opened, for instance because the process it tells
// about has ended.
std::string firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}
} // namespace

Leftovers leftovers()
{
    Leftovers left;
    dl_iterate_phdr(&addLibrary, &left.libraries);
    // Sorted, so that the order of loading makes no difference when two lists are compared.
    std::sort(left.libraries.begin(), left.libraries.end());
    // The children of every thread (a process started from any of them).
    const std::string self = std::to_string(static_cast<long long>(getpid()));
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* task = readdir(tasks))
        {
            if (task->d_name[0] == '.')
                continue;
            // Each of these files names only the children its own thread started, as ids with
            // spaces between them. That is why all threads are visited.
            std::istringstream children(firstLine(std::string("/proc/self/task/") + task->d_name + "/children"));
            std::string child;
            while (children >> child)
            {
                // A child that ends between the two reads leaves the name empty, and the entry
                // then reads "process 123 ()".
                std::string command = firstLine("/proc/" + child + "/comm");
                left.children.push_back("process " + child + " (" + command + ")");
                // Filled in step with children: the same index means the same process in both
                // lists.
                left.childIds.push_back(std::atoll(child.c_str()));
            }
        }
        closedir(tasks);
    }
    // "1: POSIX  ADVISORY  WRITE 12345 08:01:1234 0 EOF": the fifth field is the holder.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
    {
        std::istringstream fields(line);
        std::string number, type, mode, access, holder, file;
        if (fields >> number >> type)
        {
            // A request still waiting for a lock has "->" in the place of the type, and holds
            // nothing yet.
            if (type == "->")
                continue; // a waiter
            // The file lists the locks of the whole system, so the holder is compared with this
            // process's id. The example above would give "POSIX WRITE lock on" and the file.
            if (fields >> mode >> access >> holder >> file && holder == self)
                left.locks.push_back(type + " " + access + " lock on " + lockedFile(file));
        }
    }
    return left;
}

void noteModuleLoaded(void*)
{
    // Every thread is counted here: the system starts none on its own.
}

// Signal 11 gives "signal 11 (Segmentation fault)". The text is copied at once because strsignal
// may reuse its buffer at the next call.
std::string signalName(int signal)
{
    const char* text = strsignal(signal);
    return "signal " + std::to_string(signal) + (text ? std::string(" (") + text + ")" : std::string());
}

// Puts pipes in the place of standard output and error; takeModuleOutput empties them. Both
// streams are flushed first, or text the host wrote earlier would come out as the module's.
void captureStandardStreams()
{
    std::cout.flush();
    std::cerr.flush();
    // Has to happen before the loop, whose dup2 replaces standard error.
    savedError = dup(STDERR_FILENO);
    for (int stream = 0; stream < 2; ++stream)
    {
        // Without a pipe this stream stays where it was. Its ends remain -1, so takeModuleOutput
        // reports no text for it.
        if (pipe(captureEnds[stream]) != 0)
            return;
#if defined(F_SETPIPE_SZ)
        // The pipe is emptied only between calls, so it needs room for all that is written from
        // one take to the next: 1 << 20 asks for 1048576 bytes. If the system refuses, the pipe
        // keeps its usual size.
        fcntl(captureEnds[stream][1], F_SETPIPE_SZ, 1 << 20);
#endif
        // Only the read end is made non-blocking, which drain depends on. The end the module
        // writes to keeps the ordinary blocking behaviour.
        fcntl(captureEnds[stream][0], F_SETFL, fcntl(captureEnds[stream][0], F_GETFL) | O_NONBLOCK);
        // A program started with exec must not inherit the read end.
        fcntl(captureEnds[stream][0], F_SETFD, FD_CLOEXEC);
        dup2(captureEnds[stream][1], stream == 0 ? STDOUT_FILENO : STDERR_FILENO);
        // The standard descriptor now holds the pipe open, and a second one would only add to the
        // process's descriptors.
        close(captureEnds[stream][1]);
    }
}

ModuleOutput takeModuleOutput()
{
    // What still lies in the C library's buffers has to reach the pipes before they are drained;
    // otherwise it would turn up in a later take and be put down to the wrong call.
    std::fflush(stdout);
    std::fflush(stderr);
    // Draining removes the text, so each take holds only what was written since the one before.
    return ModuleOutput{drain(captureEnds[0][0]), drain(captureEnds[1][0])};
}

// The way past the capture for the host's own messages. Before captureStandardStreams has run, or
// if the duplicate could not be made, this is std::cerr itself.
std::ostream& originalErrorStream()
{
    if (savedError < 0)
        return std::cerr;
    // Both objects are made at the first call that finds a saved descriptor, and they keep that
    // descriptor from then on. The buffer comes first because the stream points to it, and statics
    // are destroyed in reverse order.
    static DescriptorBuffer buffer(savedError);
    static std::ostream stream(&buffer);
    return stream;
}
} // namespace module_host::validate
