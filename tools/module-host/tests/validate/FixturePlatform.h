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
#include <thread>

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
