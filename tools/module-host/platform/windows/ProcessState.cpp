// The process's folder, the C runtime's signal handlers and the memory read
// from the system; standard output and standard error captured in pipes.
// Windows has no umask. Its threads come and go with the system's own pools,
// so only those that began in the module's code are counted: a thread's
// start address (NtQueryInformationThread) against the address ranges the
// module's library had while loaded.

#include "validate/ProcessState.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <utility>
#include <vector>

#include "SystemWide.h"

namespace module_host::validate
{
namespace
{
// The signals of the C runtime a module can catch.
const int runtimeSignals[] = {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT};

HANDLE captureReadEnds[2] = {nullptr, nullptr};

// Where the module's library lay each time it was loaded: [first, end).
std::vector<std::pair<uintptr_t, uintptr_t>> moduleImages;

// The address at which a thread of this process began, 0 when unknown.
uintptr_t threadStart(DWORD threadId)
{
    // ThreadQuerySetWin32StartAddress: the routine given to CreateThread.
    using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    const int win32StartAddress = 9;
    if (!query)
        return 0;
    const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
    if (!thread)
        return 0;
    void* start = nullptr;
    const LONG status = query(thread, win32StartAddress, &start, sizeof start, nullptr);
    CloseHandle(thread);
    return status >= 0 ? reinterpret_cast<uintptr_t>(start) : 0;
}

// The threads of this process that began in the module's code; -1 when the
// system does not tell.
int threadsStartedInModule()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD process = GetCurrentProcessId();
    int found = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID != process)
            continue;
        const uintptr_t start = threadStart(entry.th32ThreadID);
        for (const auto& [first, end] : moduleImages)
            if (start >= first && start < end)
            {
                ++found;
                break;
            }
    }
    CloseHandle(snapshot);
    return found;
}
HANDLE savedError = nullptr;

// Everything the pipe holds now, without waiting for more.
std::string drain(HANDLE pipe)
{
    std::string bytes;
    if (!pipe)
        return bytes;
    for (;;)
    {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return bytes;
        char buffer[8192];
        DWORD got = 0;
        const DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
        if (!ReadFile(pipe, buffer, wanted, &got, nullptr) || got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

// An output stream onto a handle, unbuffered.
class HandleBuffer final : public std::streambuf
{
public:
    explicit HandleBuffer(HANDLE handle) : handle(handle) {}

protected:
    int_type overflow(int_type character) override
    {
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(character);
        const char byte = traits_type::to_char_type(character);
        return xsputn(&byte, 1) == 1 ? character : traits_type::eof();
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        std::streamsize done = 0;
        while (done < count)
        {
            DWORD written = 0;
            if (!WriteFile(handle, bytes + done, static_cast<DWORD>(count - done), &written, nullptr) || written == 0)
                break;
            done += written;
        }
        return done;
    }

private:
    HANDLE handle;
};
} // namespace

ProcessState processState()
{
    ProcessState state;
    wchar_t folder[32768];
    const DWORD length = GetCurrentDirectoryW(32768, folder);
    if (length > 0 && length < 32768)
        state.folder = platform::fromSystemWide(folder, static_cast<int>(length));
    // The handler of each signal is read by putting the default in and the
    // handler back at once (the runtime has no query); the child runs one
    // thread of its own here.
    for (const int number : runtimeSignals)
    {
        const auto handler = std::signal(number, SIG_DFL);
        if (handler == SIG_ERR)
            continue;
        std::signal(number, handler);
        state.signals.emplace_back(number, reinterpret_cast<uintptr_t>(handler));
    }
    return state;
}

ProcessCounts processCounts()
{
    ProcessCounts counts;
    counts.threads = threadsStartedInModule();
    PROCESS_MEMORY_COUNTERS memory{};
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        counts.residentBytes = static_cast<long long>(memory.WorkingSetSize);
    return counts;
}

void noteModuleLoaded(void* library)
{
    MODULEINFO image{};
    if (!K32GetModuleInformation(GetCurrentProcess(), static_cast<HMODULE>(library), &image, sizeof image))
        return;
    const auto first = reinterpret_cast<uintptr_t>(image.lpBaseOfDll);
    const std::pair<uintptr_t, uintptr_t> range{first, first + image.SizeOfImage};
    for (const auto& known : moduleImages)
        if (known == range)
            return;
    moduleImages.push_back(range);
}

std::string signalName(int signal)
{
    const char* name = signal == SIGINT    ? "SIGINT"
                       : signal == SIGILL  ? "SIGILL"
                       : signal == SIGFPE  ? "SIGFPE"
                       : signal == SIGSEGV ? "SIGSEGV"
                       : signal == SIGTERM ? "SIGTERM"
                       : signal == SIGABRT ? "SIGABRT"
                                           : nullptr;
    return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

void captureStandardStreams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetStdHandle(STD_ERROR_HANDLE), process, &savedError, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        savedError = nullptr;
    for (int stream = 0; stream < 2; ++stream)
    {
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 20))
            return;
        captureReadEnds[stream] = readEnd;
        // The C runtime's descriptor (printf, std::cout) and the process's
        // standard handle (WriteFile, a runtime that starts later) alike.
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_BINARY);
        if (descriptor < 0)
            continue;
        _dup2(descriptor, stream + 1);
        _close(descriptor);
        SetStdHandle(stream == 0 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
                     reinterpret_cast<HANDLE>(_get_osfhandle(stream + 1)));
    }
}

ModuleOutput takeModuleOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    return ModuleOutput{drain(captureReadEnds[0]), drain(captureReadEnds[1])};
}

std::ostream& originalErrorStream()
{
    if (!savedError)
        return std::cerr;
    static HandleBuffer buffer(savedError);
    static std::ostream stream(&buffer);
    return stream;
}
} // namespace module_host::validate
