#pragma once

// What the fixture module does differently on POSIX and on Windows, in one
// place: what its faults do to the host's process, and how a second name is
// exported (on Windows the fixture's .def file names what it exports).

#if defined(_WIN32)
#include <windows.h>
#include <direct.h>
#include <csignal>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <locale>
#include <new>
#include <thread>
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#endif
#include <string>
#if !defined(_WIN32)
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/time.h>
#endif
#if defined(__linux__)
#include <sched.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#endif
#if !defined(_WIN32)
#include <clocale>
#include <cwchar>
#include <locale.h>
#endif

#if defined(_WIN32)
#define FIXTURE_EXPORT
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

namespace fixture_process
{
// Makes the root of the file system the current folder.
inline void changeFolder()
{
#if defined(_WIN32)
    _chdir("\\");
#else
    (void)!chdir("/");
#endif
}

// Clears the umask. Windows has none a host could see.
inline void clearFileMask()
{
#if !defined(_WIN32)
    umask(0);
#endif
}

// Installs a handler for a signal the host never asked to handle: SIGUSR1
// (signal 10 on Linux); on Windows, where the runtime has no SIGUSR1, SIGTERM.
inline void catchASignal()
{
#if defined(_WIN32)
    std::signal(SIGTERM, [](int) {});
#else
    signal(SIGUSR1, [](int) {});
#endif
}

// A numeric punctuation of its own: a locale with it has no name ("*").
struct CommaPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// One change to what the host's process holds, as the FAULT_... definition
// chooses (none without one): each is an attribute of the process, the
// calling thread or the C and C++ runtimes that a host relies on and a module
// must leave as it found it.
inline void changeHostState()
{
#if defined(FAULT_SETS_ROUNDING)
    std::fesetround(FE_UPWARD);
#elif defined(FAULT_SETS_FLUSH_TO_ZERO) && (defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86))
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush-to-zero and denormals-are-zero: faster, and wrong for the host
#elif defined(FAULT_SETS_C_LOCALE)
#if defined(_WIN32)
    std::setlocale(LC_NUMERIC, "German_Germany.1252");
#else
    std::setlocale(LC_NUMERIC, "C.UTF-8");
#endif
#elif defined(FAULT_SETS_CPP_LOCALE)
    static bool done = false;
    if (!done)
        std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    done = true;
#elif defined(FAULT_SETS_COUT_FORMAT)
    std::cout << std::hex; // every number the host prints from now on is hexadecimal
#elif defined(FAULT_SETS_NEW_HANDLER)
    std::set_new_handler([] { std::abort(); });
#elif defined(FAULT_SETS_TERMINATE_HANDLER)
    std::set_terminate([] { std::_Exit(0); });
#elif defined(FAULT_SETS_ENVIRONMENT)
#if defined(_WIN32)
    _putenv_s("FIXTURE_DEBUG", "1");
#else
    setenv("FIXTURE_DEBUG", "1", 1);
#endif
#elif defined(FAULT_LOWERS_PRIORITY)
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#else
    setpriority(PRIO_PROCESS, 0, 19);
#endif
#elif defined(FAULT_SETS_ERROR_MODE) && defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#elif defined(FAULT_BLOCKS_SIGNALS) && !defined(_WIN32)
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
#elif defined(FAULT_LOWERS_LIMIT) && !defined(_WIN32)
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &files);
#elif defined(FAULT_ARMS_ALARM) && !defined(_WIN32)
    alarm(3600);
#elif defined(FAULT_SETS_NONBLOCKING) && !defined(_WIN32)
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
#elif defined(FAULT_DISABLES_CANCEL) && !defined(_WIN32)
    int old = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
#elif defined(FAULT_UNBUFFERS_STDOUT)
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#elif defined(FAULT_NAMES_THREAD) && defined(__linux__)
    prctl(PR_SET_NAME, "fixture-worker", 0, 0, 0);
#elif defined(FAULT_SETS_ALT_STACK) && !defined(_WIN32)
    static char stack[64 * 1024];
    stack_t own{};
    own.ss_sp = stack;
    own.ss_size = sizeof stack;
    sigaltstack(&own, nullptr);
#elif defined(FAULT_SETS_AFFINITY) && defined(__linux__)
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
#elif defined(FAULT_SETS_SCHEDULING) && defined(__linux__)
    sched_param none{};
    sched_setscheduler(0, SCHED_BATCH, &none);
#elif defined(FAULT_NEW_PROCESS_GROUP) && !defined(_WIN32)
    setpgid(0, 0);
#elif defined(FAULT_SETS_TIMER_SLACK) && defined(__linux__)
    prctl(PR_SET_TIMERSLACK, 1000000, 0, 0, 0);
#elif defined(FAULT_USES_OWN_LOCALE) && !defined(_WIN32)
    static locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    uselocale(own);
#elif defined(FAULT_ORIENTS_STDIN)
    std::fwide(stdin, 1); // the host's byte reads of its input fail from now on
#elif defined(FAULT_ASYNC_CANCEL) && !defined(_WIN32)
    int old = 0;
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
#elif defined(FAULT_KEEPS_DESCRIPTOR) && !defined(_WIN32)
    static const int kept = open("/dev/null", O_RDONLY); // never closed
    (void)kept;
#elif defined(FAULT_SETS_PERSONALITY) && defined(__linux__)
    personality(personality(0xffffffff) | ADDR_NO_RANDOMIZE);
#elif defined(FAULT_CHANGES_HANDLER_FLAGS) && !defined(_WIN32)
    // The host's own handler of SIGSEGV kept, its flags changed: no longer
    // on the signal stack, so an overflow of the stack can no longer be told.
    struct sigaction action;
    sigaction(SIGSEGV, nullptr, &action);
    action.sa_flags &= ~SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
#elif defined(FAULT_SETS_DLL_DIRECTORY) && defined(_WIN32)
    SetDllDirectoryW(L"C:\\");
#elif defined(FAULT_SETS_EXCEPTION_FILTER) && defined(_WIN32)
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
#elif defined(FAULT_SETS_PRIORITY_CLASS) && defined(_WIN32)
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
#endif
}

#if !defined(_WIN32)
inline void sayGoodbye(int, void*)
{
    std::fputs("module: goodbye\n", stdout);
}
#endif

// Leaves a handler of the module's own to run at the process's exit, after
// its library is gone: on_exit, which the C library does not tie to the
// library that registered it (its atexit is tied, and runs at the unload).
// Windows' runtimes keep a library's exit handlers with the library.
inline void leaveExitHandler()
{
#if !defined(_WIN32)
    static bool registered = false;
    if (!registered)
        on_exit(&sayGoodbye, nullptr);
    registered = true;
#endif
}

// Recurses through about 1.5 MiB of stack: more than the 1 MiB a host's
// thread has, less than the first thread's (8 MiB on Linux, 2 MiB here on
// Windows).
inline int recurseDeeply(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == 0)
        return frame[0];
    return recurseDeeply(depth - 1) + frame[0];
}

// Allocates 3 GiB and writes to it unchecked: on a 64-bit system without a
// limit the allocation succeeds (overcommitted), under a host's address-space
// limit it answers null.
inline char* volatile allocated = nullptr;
inline void allocateUnchecked()
{
    allocated = static_cast<char*>(std::malloc(size_t(3) << 30));
    static_cast<volatile char*>(allocated)[0] = 1;
    std::free(allocated);
}

// Files, processes and libraries a module leaves behind, as the FAULT_...
// definition chooses (nothing without one).
inline void leaveFootprint()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#if defined(FAULT_WRITES_INTO_FOLDER)
    // A log by a name of its own, in whatever folder is current: the host's.
    if (std::FILE* log = std::fopen("fixture.log", "a"))
    {
        std::fputs("started\n", log);
        std::fclose(log);
    }
#elif defined(FAULT_LEAVES_TEMPORARY)
#if defined(_WIN32)
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH + 1, folder);
    const std::string path = std::string(folder) + "fixture-cache.bin";
#else
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/fixture-cache.bin";
#endif
    if (std::FILE* cache = std::fopen(path.c_str(), "wb"))
        std::fclose(cache); // and never removed
#elif defined(FAULT_LEAVES_PROCESS) && !defined(_WIN32)
    char program[] = "sleep";
    char seconds[] = "600";
    char* arguments[] = {program, seconds, nullptr};
    pid_t helper = 0;
    posix_spawnp(&helper, "sleep", nullptr, nullptr, arguments, environ); // a helper never ended
#elif defined(FAULT_LEAVES_LIBRARY) && !defined(_WIN32)
    dlopen("libanl.so.1", RTLD_NOW); // never closed
#endif
}

inline std::atomic<bool> threadRunning{false};

#if defined(_WIN32)
// The thread's start lies in the module's own code, as a thread started with
// CreateThread has it.
inline DWORD WINAPI sleepForever(LPVOID)
{
    threadRunning = true;
    Sleep(INFINITE);
    return 0;
}
#endif

// Starts a thread that never ends, not even at the unload, and waits until
// it runs, so it sleeps before anything can unload its code.
inline void startEndlessThread()
{
    threadRunning = false;
#if defined(_WIN32)
    HANDLE thread = CreateThread(nullptr, 0, &sleepForever, nullptr, 0, nullptr);
    if (!thread)
        return;
    CloseHandle(thread);
#else
    std::thread([] {
        threadRunning = true;
        pause();
    }).detach();
#endif
    while (!threadRunning)
        std::this_thread::yield();
}
} // namespace fixture_process
