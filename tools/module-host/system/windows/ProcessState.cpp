// The process's folder and attributes (error mode, priority, affinity, the
// library search folder, the exception filter, the environment, the
// console), the calling thread's (priority, error mode, locale setting), the
// C runtime's (signal handlers, floating-point control, file mode) and the
// memory read from the system; standard output and standard error captured
// in pipes. Windows has no umask. Its threads come and go with the system's own pools,
// so only those that began in the module's code are counted: a thread's
// start address (NtQueryInformationThread) against the address ranges the
// module's library had while loaded.

#include "validate/ProcessState.h"

#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <float.h>
#include <locale.h>
#include <string_view>
#if defined(_M_X64) || defined(_M_IX86) || defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <algorithm>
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

namespace
{

std::string wideText(const wchar_t* text, size_t length)
{
    return system::fromSystemWide(text, static_cast<int>(length));
}

void readEnvironment(StateReader& reader)
{
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
    {
        const size_t length = wcslen(entry);
        const std::string_view bytes(reinterpret_cast<const char*>(entry), length * sizeof(wchar_t));
        // "=C:=C:\\folder": the drives' current folders, which the folder check covers.
        if (entry[0] == L'=')
            continue;
        const wchar_t* equals = wcschr(entry + 1, L'=');
        const size_t nameLength = equals ? static_cast<size_t>(equals - entry) : length;
        reader.addBytes(
            bytes, [&] { return "the environment variable " + wideText(entry, nameLength); },
            [&] { return equals ? "\"" + wideText(equals + 1, wcslen(equals + 1)) + "\"" : std::string("set"); });
    }
    FreeEnvironmentStringsW(block);
}
} // namespace

void fingerprintDescriptors(const std::vector<int>&)
{
    // Handles are not compared here (see processCounts).
}

namespace
{
// The calling thread's COM apartment, asked of the COM library only where
// the process already has it loaded: without it no thread has entered an
// apartment, and loading it here would change what is measured.
std::string comApartment()
{
    using AskApartment = HRESULT(WINAPI*)(APTTYPE*, APTTYPEQUALIFIER*);
    static AskApartment ask = nullptr;
    if (!ask)
        for (const wchar_t* library : {L"combase.dll", L"ole32.dll"})
            if (const HMODULE loaded = GetModuleHandleW(library))
                if ((ask = reinterpret_cast<AskApartment>(
                         reinterpret_cast<void*>(GetProcAddress(loaded, "CoGetApartmentType")))))
                    break;
    if (!ask)
        return "none";
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    const HRESULT answer = ask(&type, &qualifier);
    if (answer == CO_E_NOTINITIALIZED)
        return "none";
    if (FAILED(answer))
        return "unknown (" + hexText(static_cast<unsigned long>(answer)) + ")";
    std::string text;
    switch (type)
    {
    case APTTYPE_STA: text = "a single-threaded apartment (STA)"; break;
    case APTTYPE_MTA: text = "the multithreaded apartment (MTA)"; break;
    case APTTYPE_NA: text = "the neutral apartment (NA)"; break;
    case APTTYPE_MAINSTA: text = "the process's main single-threaded apartment (main STA)"; break;
    default: text = "an apartment of type " + std::to_string(static_cast<int>(type)); break;
    }
    if (qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA)
        text += ", implicitly (another thread entered the MTA)";
    else if (qualifier != APTTYPEQUALIFIER_NONE)
        text += ", qualifier " + std::to_string(static_cast<int>(qualifier));
    return text;
}
} // namespace

void readProcessState(StateReader& reader)
{
    wchar_t folder[32768];
    const DWORD length = GetCurrentDirectoryW(32768, folder);
    reader.folder(length > 0 && length < 32768 ? system::fromSystemWide(folder, static_cast<int>(length))
                                               : std::string());
    // The handler of each signal is read by putting the default in and the
    // handler back at once (the runtime has no query); every call comes from
    // one thread here.
    for (const int number : runtimeSignals)
    {
        const auto handler = std::signal(number, SIG_DFL);
        if (handler == SIG_ERR)
            continue;
        std::signal(number, handler);
        const auto address = reinterpret_cast<uintptr_t>(handler);
        reader.add(address, [&] { return "the handling of " + signalName(number); }, [&] { return handlerText(address); });
    }
    // The process.
    const UINT errorMode = GetErrorMode();
    reader.add(errorMode, [] { return "the process's error mode (SetErrorMode)"; }, [&] { return hexText(errorMode); });
    const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
    reader.add(priorityClass, [] { return "the process's priority class (SetPriorityClass)"; },
               [&] { return hexText(priorityClass); });
    BOOL processBoostOff = FALSE;
    if (GetProcessPriorityBoost(GetCurrentProcess(), &processBoostOff))
        reader.add(processBoostOff, [] { return "the process's priority boost (SetProcessPriorityBoost)"; },
                   [&] { return std::string(processBoostOff ? "off" : "on"); });
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        reader.add(processMask, [] { return "the process's CPU affinity (SetProcessAffinityMask)"; },
                   [&] { return hexText(processMask); });
    wchar_t dllFolder[MAX_PATH + 1] = {};
    const DWORD dllLength = GetDllDirectoryW(MAX_PATH + 1, dllFolder);
    reader.addBytes(std::string_view(reinterpret_cast<const char*>(dllFolder), dllLength * sizeof(wchar_t)),
                    [] { return "the library search folder (SetDllDirectory)"; },
                    [&] { return dllLength ? "\"" + wideText(dllFolder, dllLength) + "\"" : std::string("none"); });
    // The top-level exception filter: read by putting none in and it back.
    const auto filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    const auto filterAddress = reinterpret_cast<uintptr_t>(filter);
    reader.add(filterAddress, [] { return "the unhandled exception filter (SetUnhandledExceptionFilter)"; },
               [&] { return filterAddress ? hexText(filterAddress) : std::string("none"); });
    readEnvironment(reader);
    // The console, where there is one.
    const UINT inputPage = GetConsoleCP();
    const UINT outputPage = GetConsoleOutputCP();
    reader.add(static_cast<unsigned long long>(inputPage) << 32 | outputPage,
               [] { return "the console's code pages (SetConsoleCP, SetConsoleOutputCP)"; },
               [&] { return std::to_string(inputPage) + " in, " + std::to_string(outputPage) + " out"; });
    const std::pair<DWORD, const char*> handles[] = {{STD_INPUT_HANDLE, "the console mode of standard input (SetConsoleMode)"},
                                                     {STD_OUTPUT_HANDLE, "the console mode of standard output (SetConsoleMode)"},
                                                     {STD_ERROR_HANDLE, "the console mode of standard error (SetConsoleMode)"}};
    for (const auto& [which, name] : handles)
    {
        DWORD mode = 0;
        if (GetConsoleMode(GetStdHandle(which), &mode))
            reader.add(mode, [name = name] { return name; }, [&] { return hexText(mode); });
    }
    // The calling thread: the host's thread every call comes from.
    const int threadPriority = GetThreadPriority(GetCurrentThread());
    reader.add(static_cast<unsigned long long>(threadPriority), [] { return "the thread's priority (SetThreadPriority)"; },
               [&] { return std::to_string(threadPriority); });
    BOOL threadBoostOff = FALSE;
    if (GetThreadPriorityBoost(GetCurrentThread(), &threadBoostOff))
        reader.add(threadBoostOff, [] { return "the thread's priority boost (SetThreadPriorityBoost)"; },
                   [&] { return std::string(threadBoostOff ? "off" : "on"); });
    const DWORD threadErrorMode = GetThreadErrorMode();
    reader.add(threadErrorMode, [] { return "the thread's error mode (SetThreadErrorMode)"; },
               [&] { return hexText(threadErrorMode); });
    const std::string apartment = comApartment();
    reader.addBytes(apartment, [] { return "the thread's COM apartment (CoInitializeEx)"; }, [&] { return apartment; });
    const int threadLocale = _configthreadlocale(0); // 0 only asks
    reader.add(static_cast<unsigned long long>(threadLocale),
               [] { return "the thread's locale setting (_configthreadlocale)"; },
               [&] { return std::string(threadLocale == _ENABLE_PER_THREAD_LOCALE ? "a locale of its own" : "the global locale"); });
    // The floating-point control: the runtime's word (rounding, precision,
    // exception masks, denormals) and the SSE unit's MXCSR without its flags.
    const unsigned int control = _controlfp(0, 0);
    reader.add(control, [] { return "the floating-point unit's control word (_controlfp)"; }, [&] { return hexText(control); });
#if defined(_M_X64) || defined(_M_IX86) || defined(__x86_64__) || defined(__i386__)
    const unsigned int mxcsr = _mm_getcsr() & ~0x3Fu;
    reader.add(mxcsr, [] { return "the floating-point unit's MXCSR (masks, rounding, flush-to-zero)"; },
               [&] { return hexText(mxcsr); });
#endif
    addRuntimeState(reader);
}

Leftovers leftovers()
{
    Leftovers left;
    // What lies in the system's folder the system loads on its own behalf too
    // (a window class's theme library, say) and may keep.
    wchar_t system[MAX_PATH] = {};
    const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    const auto inSystemFolder = [&](const wchar_t* path) {
        return systemLength > 0 && _wcsnicmp(path, system, systemLength) == 0;
    };
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot != INVALID_HANDLE_VALUE)
    {
        MODULEENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry))
            if (!inSystemFolder(entry.szExePath))
                left.libraries.push_back(system::fromSystemWide(entry.szExePath, static_cast<int>(wcslen(entry.szExePath))));
        CloseHandle(snapshot);
    }
    std::sort(left.libraries.begin(), left.libraries.end());
    const HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes != INVALID_HANDLE_VALUE)
    {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        const DWORD self = GetCurrentProcessId();
        for (BOOL more = Process32FirstW(processes, &entry); more; more = Process32NextW(processes, &entry))
            if (entry.th32ParentProcessID == self && (left.childIds.push_back(entry.th32ProcessID), true))
                left.children.push_back("process " + std::to_string(entry.th32ProcessID) + " (" +
                                        system::fromSystemWide(entry.szExeFile, static_cast<int>(wcslen(entry.szExeFile))) +
                                        ")");
        CloseHandle(processes);
    }
    return left;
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
