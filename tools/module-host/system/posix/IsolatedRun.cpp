// Groups of checks in forked children, with poll and waitpid for the time limit.

#include "validate/IsolatedRun.h"

#include "validate/CheckResult.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

namespace module_host::validate
{
namespace
{
class DescriptorChannel final : public ParentChannel
{
public:
    explicit DescriptorChannel(int descriptor) : descriptor(descriptor) {}

    void send(std::string_view line) override
    {
        std::string text(line);
        text += '\n';
        const char* next = text.data();
        size_t left = text.size();
        while (left > 0)
        {
            const ssize_t written = ::write(descriptor, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return; // the parent is gone; nothing to tell
            next += written;
            left -= static_cast<size_t>(written);
        }
    }

private:
    int descriptor;
};

std::string signalText(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "crashed: segmentation fault (SIGSEGV)";
    case SIGBUS:
        return "crashed: bus error (SIGBUS)";
    case SIGFPE:
        return "crashed: arithmetic fault (SIGFPE)";
    case SIGILL:
        return "crashed: illegal instruction (SIGILL)";
    case SIGABRT:
        return "aborted (SIGABRT): abort() was called, or an exception reached std::terminate";
    case SIGKILL:
        return "was killed (SIGKILL)";
    default:
        return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
}

// Where the crash handler tells the parent the faulting address.
volatile sig_atomic_t faultDescriptor = -1;

// Records the address of a fault on the channel, then has the signal end the
// child (the handler is reset on entry; the signal raised again is delivered
// once the handler returns, also when it was sent, not caused by a fault).
// Only what a signal handler may do: a line formed on the stack, one write.
void reportFault(int signal, siginfo_t* info, void*)
{
    const int descriptor = faultDescriptor;
    if (descriptor >= 0 && info && info->si_code > 0)
    {
        char line[ChildMessage::faultLineCapacity];
        const size_t length =
            ChildMessage::faultLine(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info->si_addr)), line);
        static_cast<void>(::write(descriptor, line, length));
    }
    raise(signal);
}

// From now on a fault of memory is reported on descriptor before the child
// ends.
void reportFaultsOn(int descriptor)
{
    faultDescriptor = descriptor;
    struct sigaction action{};
    action.sa_sigaction = &reportFault;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK; // on the host thread's own signal stack: an overflow too
    sigemptyset(&action.sa_mask);
    for (const int fault : {SIGSEGV, SIGBUS})
        sigaction(fault, &action, nullptr);
}

[[noreturn]] void runChild(const IsolatedRun& run, int writeEnd)
{
    // A crash is reported by the parent; no core file is left behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGPIPE, SIG_IGN);
    // A crash in the module ends the child by its signal, also where a
    // sanitizer runtime had put its own handlers in place; a fault of memory
    // tells its address first.
    for (const int fatal : {SIGFPE, SIGILL})
        signal(fatal, SIG_DFL);
    reportFaultsOn(writeEnd);
    if (chdir(run.workingFolder.c_str()) != 0)
        _exit(3);
    if (!run.wrapper.empty())
    {
        // module-host again, under the wrapper, its standard output the channel.
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0 || dup2(writeEnd, STDOUT_FILENO) < 0)
            _exit(5);
        self[length] = 0;
        std::vector<std::string> words = run.wrapper;
        words.emplace_back(self);
        words.insert(words.end(), run.childArguments.begin(), run.childArguments.end());
        std::vector<char*> pointers;
        for (std::string& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        setenv("MODULE_HOST_VALIDATE_UNDER_CHECKER", "1", 1);
        execvp(pointers[0], pointers.data());
        _exit(6);
    }
    DescriptorChannel channel(writeEnd);
    try
    {
        run.runInChild(channel);
    }
    catch (...)
    {
        _exit(4);
    }
    std::cerr.flush();
    _exit(0);
}
} // namespace

IsolatedEnd runIsolated(const IsolatedRun& run, const std::function<void(const std::string&)>& onLine)
{
    IsolatedEnd end;
    int ends[2];
    if (pipe(ends) != 0)
    {
        end.kind = IsolatedEnd::Kind::NotStarted;
        end.how = std::string("cannot make a pipe: ") + std::strerror(errno);
        return end;
    }
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0)
    {
        close(ends[0]);
        close(ends[1]);
        end.kind = IsolatedEnd::Kind::NotStarted;
        end.how = std::string("cannot fork: ") + std::strerror(errno);
        return end;
    }
    if (child == 0)
    {
        close(ends[0]);
        runChild(run, ends[1]);
    }
    close(ends[1]);

    const auto deadline = std::chrono::steady_clock::now() + run.timeLimit;
    std::string pending;
    bool timedOut = false;
    std::string overdue;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            timedOut = true;
            break;
        }
        if (run.overdue)
        {
            overdue = run.overdue();
            if (!overdue.empty())
            {
                timedOut = true;
                break;
            }
        }
        pollfd poller{ends[0], POLLIN, 0};
        const int ready = poll(&poller, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline is checked above
        char buffer[8192];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the child closed its end: it ended
        pending.append(buffer, static_cast<size_t>(got));
        size_t lineEnd = 0;
        while ((lineEnd = pending.find('\n')) != std::string::npos)
        {
            onLine(pending.substr(0, lineEnd));
            pending.erase(0, lineEnd + 1);
        }
    }
    close(ends[0]);
    if (!pending.empty())
        onLine(pending);

    int status = 0;
    if (timedOut)
        kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (timedOut)
    {
        end.kind = IsolatedEnd::Kind::TimedOut;
        end.how = overdue.empty() ? "did not finish within " + secondsText(run.timeLimit) : overdue;
    }
    else if (WIFSIGNALED(status))
    {
        end.kind = IsolatedEnd::Kind::Crashed;
        end.how = signalText(WTERMSIG(status));
    }
    else
    {
        end.kind = IsolatedEnd::Kind::Exited;
        end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return end;
}

std::unique_ptr<ParentChannel> channelOnStandardOutput()
{
    // A descriptor of its own: standard output itself is captured later.
    const int own = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    faultDescriptor = own;
    reportFaultsOn(own);
    return std::make_unique<DescriptorChannel>(own < 0 ? STDOUT_FILENO : own);
}

GuardedBytes::GuardedBytes(size_t capacity)
{
    page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    accessible = (capacity + page - 1) / page * page;
    if (accessible == 0)
        accessible = page;
    total = accessible + page;
    void* mapped = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    base = static_cast<unsigned char*>(mapped);
    mprotect(base + accessible, page, PROT_NONE);
    sealedFrom = accessible;
}

void GuardedBytes::seal(size_t count)
{
    unseal();
    if (count == 0)
        return;
    sealedFrom = (accessible - std::min(count, accessible)) / page * page;
    mprotect(base + sealedFrom, accessible - sealedFrom, PROT_NONE);
}

void GuardedBytes::unseal()
{
    if (sealedFrom < accessible)
        mprotect(base + sealedFrom, accessible - sealedFrom, PROT_READ | PROT_WRITE);
    sealedFrom = accessible;
}

GuardedBytes::~GuardedBytes()
{
    munmap(base, total);
}

unsigned char* GuardedBytes::endingAtGuard(size_t count)
{
    return base + accessible - count;
}

namespace
{
struct HostThreadStart
{
    const std::function<void()>* body;
    size_t alternateBytes;
};

void* runHostThread(void* argument)
{
    const auto* start = static_cast<HostThreadStart*>(argument);
    // An overflow of this thread's stack can be reported only from a stack
    // of its own.
    std::vector<char> alternate(start->alternateBytes);
    stack_t signalStack{};
    signalStack.ss_sp = alternate.data();
    signalStack.ss_size = alternate.size();
    sigaltstack(&signalStack, nullptr);
    (*start->body)();
    signalStack.ss_flags = SS_DISABLE;
    sigaltstack(&signalStack, nullptr);
    return nullptr;
}
} // namespace

void runOnHostThread(size_t stackBytes, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::max<size_t>(stackBytes, PTHREAD_STACK_MIN));
    HostThreadStart start{&body, std::max<size_t>(64 * 1024, static_cast<size_t>(SIGSTKSZ))};
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &runHostThread, &start) != 0)
        body(); // no thread to be had: the calls run here
    else
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

StackRange currentThreadStack()
{
    StackRange range;
#if defined(__GLIBC__)
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0)
        {
            range.low = reinterpret_cast<uintptr_t>(low);
            range.size = size;
        }
        pthread_attr_destroy(&attributes);
    }
#endif
    return range;
}

bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

bool limitAddressSpace(uint64_t extra)
{
    // Under a sanitizer the runtime reserves terabytes of shadow memory: no
    // limit can be set there.
    if (underSanitizer())
        return false;
    // A memory checker's own mappings take the address space of a host.
    if (underMemoryChecker())
        return false;
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages))
        return false;
    const rlimit limit{static_cast<rlim_t>(pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + extra),
                       RLIM_INFINITY};
    rlimit now{};
    getrlimit(RLIMIT_AS, &now);
    if (now.rlim_cur != RLIM_INFINITY && now.rlim_cur <= limit.rlim_cur)
        return true; // a tighter limit is in force already
    const rlimit tighter{limit.rlim_cur, now.rlim_max};
    return setrlimit(RLIMIT_AS, &tighter) == 0;
}

std::optional<std::string> memoryChecker()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/valgrind";
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

bool underMemoryChecker()
{
    return std::getenv("MODULE_HOST_VALIDATE_UNDER_CHECKER") != nullptr;
}

void useTemporaryFolder(const std::string& folder)
{
    setenv("TMPDIR", folder.c_str(), 1);
}

void endProcess(long long id)
{
    if (id > 0)
    {
        kill(static_cast<pid_t>(id), SIGKILL);
        waitpid(static_cast<pid_t>(id), nullptr, 0);
    }
}

bool libraryStillLoaded(const std::string& fullPath)
{
    void* handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}
} // namespace module_host::validate
