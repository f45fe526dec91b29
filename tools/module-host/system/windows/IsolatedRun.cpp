// Groups of checks in child processes: module-host started again with
// CreateProcessW to run one group (validate --child-group), its standard
// output read through a pipe, the time limit kept with WaitForSingleObject.

#include "validate/IsolatedRun.h"

#include "ArgumentQuoting.h"
#include "ProcessStart.h"
#include "SystemWide.h"
#include "validate/CheckResult.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <new>
#include <chrono>
#include <thread>

namespace module_host::validate
{
namespace
{
class HandleChannel final : public ParentChannel
{
public:
    explicit HandleChannel(HANDLE handle) : handle(handle) {}
    void send(std::string_view line) override
    {
        std::string text(line);
        text += '\n';
        const char* next = text.data();
        DWORD left = static_cast<DWORD>(text.size());
        while (left > 0)
        {
            DWORD written = 0;
            if (!WriteFile(handle, next, left, &written, nullptr) || written == 0)
                return;
            next += written;
            left -= written;
        }
    }

private:
    HANDLE handle;
};

// Where the child's last chance at an unhandled exception tells the parent
// the address of an access violation, and the filter that was in place.
HANDLE faultChannel = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER earlierFilter = nullptr;

// Records the faulting address on the channel, then lets the exception end
// the child as it would have.
LONG WINAPI reportFault(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception ? exception->ExceptionRecord : nullptr;
    if (record && record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 && faultChannel)
    {
        char line[ChildMessage::faultLineCapacity];
        const size_t length = ChildMessage::faultLine(static_cast<uint64_t>(record->ExceptionInformation[1]), line);
        DWORD written = 0;
        WriteFile(faultChannel, line, static_cast<DWORD>(length), &written, nullptr);
    }
    return earlierFilter ? earlierFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

std::string exceptionText(DWORD code)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
    switch (code)
    {
    case 0xC0000005:
        return std::string("crashed: access violation (") + number + ")";
    case 0xC00000FD:
        return std::string("crashed: stack overflow (") + number + ")";
    case 0xC000001D:
        return std::string("crashed: illegal instruction (") + number + ")";
    case 0xC0000094:
        return std::string("crashed: integer division by zero (") + number + ")";
    case 0xC0000409:
        return std::string("ended at once (") + number +
               "): abort() was called, an exception reached std::terminate, or a buffer overran";
    case 0x80000003:
        return std::string("stopped at a breakpoint (") + number + ")";
    default:
        return std::string("crashed with the exception code ") + number;
    }
}
} // namespace

IsolatedEnd runIsolated(const IsolatedRun& run, const std::function<void(const std::string&)>& onLine)
{
    IsolatedEnd end;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
    {
        end.kind = IsolatedEnd::Kind::NotStarted;
        end.how = "cannot make a pipe (error " + std::to_string(GetLastError()) + ")";
        return end;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The child's errors (its --trace) go where the parent's go.
    HANDLE errorCopy = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &errorCopy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);

    wchar_t program[32768];
    const DWORD length = GetModuleFileNameW(nullptr, program, 32768);
    std::wstring commandLine = system::quotedArgument(std::wstring(program, length));
    for (const std::string& argument : run.childArguments)
        commandLine += L" " + system::quotedArgument(system::toSystemWide(argument));
    const std::wstring folder = system::toSystemWide(run.workingFolder);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = errorCopy;
    PROCESS_INFORMATION process{};
    std::cout.flush();
    std::cerr.flush();
    // No error boxes in the child: a crash ends it, and the parent reports it.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const BOOL started = system::startProcess(program, commandLine.data(), TRUE, 0, nullptr,
                                                folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    const DWORD startError = GetLastError();
    SetErrorMode(previousMode);
    CloseHandle(writeEnd);
    if (errorCopy)
        CloseHandle(errorCopy);
    if (!started)
    {
        CloseHandle(readEnd);
        end.kind = IsolatedEnd::Kind::NotStarted;
        end.how = "cannot start module-host again (error " + std::to_string(startError) + ")";
        return end;
    }
    CloseHandle(process.hThread);

    // The lines are read beside the wait; onLine runs on the reader only
    // until it is joined.
    std::thread reader([&] {
        std::string pending;
        char buffer[8192];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        {
            pending.append(buffer, got);
            size_t lineEnd = 0;
            while ((lineEnd = pending.find('\n')) != std::string::npos)
            {
                onLine(pending.substr(0, lineEnd));
                pending.erase(0, lineEnd + 1);
            }
        }
        if (!pending.empty())
            onLine(pending);
    });

    const auto deadline = std::chrono::steady_clock::now() + run.timeLimit;
    std::string overdue;
    bool timedOut = false;
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            timedOut = true;
            break;
        }
        const DWORD step = static_cast<DWORD>(left.count() < 100 ? left.count() : 100);
        if (WaitForSingleObject(process.hProcess, step) != WAIT_TIMEOUT)
            break;
        if (run.overdue)
        {
            overdue = run.overdue();
            if (!overdue.empty())
            {
                timedOut = true;
                break;
            }
        }
    }
    if (timedOut)
    {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    reader.join();
    CloseHandle(readEnd);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);

    if (timedOut)
    {
        end.kind = IsolatedEnd::Kind::TimedOut;
        end.how = overdue.empty() ? "did not finish within " + secondsText(run.timeLimit) : overdue;
    }
    else if (code >= 0xC0000000 || code == 0x80000003)
    {
        end.kind = IsolatedEnd::Kind::Crashed;
        end.how = exceptionText(code);
    }
    else
    {
        end.kind = IsolatedEnd::Kind::Exited;
        end.exitCode = static_cast<int>(code);
    }
    return end;
}

std::unique_ptr<ParentChannel> channelOnStandardOutput()
{
    // A handle of its own: standard output itself is taken over by the
    // capture of what the module writes.
    const HANDLE process = GetCurrentProcess();
    HANDLE channel = nullptr;
    if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &channel, 0, FALSE, DUPLICATE_SAME_ACCESS))
        channel = GetStdHandle(STD_OUTPUT_HANDLE);
    // An access violation tells its address on it before the child ends.
    faultChannel = channel;
    earlierFilter = SetUnhandledExceptionFilter(&reportFault);
    return std::make_unique<HandleChannel>(channel);
}

GuardedBytes::GuardedBytes(size_t capacity)
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    page = system.dwPageSize;
    accessible = (capacity + page - 1) / page * page;
    if (accessible == 0)
        accessible = page;
    total = accessible + page;
    base = static_cast<unsigned char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base)
        throw std::bad_alloc();
    DWORD previous = 0;
    VirtualProtect(base + accessible, page, PAGE_NOACCESS, &previous);
    sealedFrom = accessible;
}

void GuardedBytes::seal(size_t count)
{
    unseal();
    if (count == 0)
        return;
    sealedFrom = (accessible - (count < accessible ? count : accessible)) / page * page;
    DWORD previous = 0;
    VirtualProtect(base + sealedFrom, accessible - sealedFrom, PAGE_NOACCESS, &previous);
}

void GuardedBytes::unseal()
{
    DWORD previous = 0;
    if (sealedFrom < accessible)
        VirtualProtect(base + sealedFrom, accessible - sealedFrom, PAGE_READWRITE, &previous);
    sealedFrom = accessible;
}

GuardedBytes::~GuardedBytes()
{
    VirtualFree(base, 0, MEM_RELEASE);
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
    bool finished = false;
};

DWORD WINAPI runHostThread(LPVOID argument)
{
    auto* start = static_cast<HostThreadStart*>(argument);
    (*start->body)();
    start->finished = true;
    return 0;
}
} // namespace

void runOnHostThread(size_t stackBytes, const std::function<void()>& body)
{
    // The size is the stack's reservation, as the system's default for a thread.
    HostThreadStart start{&body};
    const HANDLE thread =
        CreateThread(nullptr, stackBytes, &runHostThread, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
    {
        body(); // no thread to be had: the calls run here
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    // A thread the system ended at an exception (Wine ends only the thread
    // whose stack overflowed) ends the process the same way, so the parent
    // names the crash.
    if (!start.finished)
        TerminateProcess(GetCurrentProcess(), code >= 0xC0000000 ? code : 0xC00000FD);
}

StackRange currentThreadStack()
{
    // The reservation the stack lies in (its lowest address up to the thread's start).
    MEMORY_BASIC_INFORMATION region{};
    const int local = 0;
    StackRange range;
    if (VirtualQuery(&local, &region, sizeof region) != 0)
    {
        range.low = reinterpret_cast<uintptr_t>(region.AllocationBase);
        range.size = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize - range.low;
    }
    return range;
}

bool underSanitizer()
{
    return false;
}

bool limitAddressSpace(uint64_t)
{
    // A process cannot limit its own address space on Windows (a job object
    // limits committed memory, not reservations).
    return false;
}

std::optional<std::string> memoryChecker()
{
    return std::nullopt; // valgrind runs on Linux and macOS only
}

bool underMemoryChecker()
{
    return false;
}

void useTemporaryFolder(const std::string& folder)
{
    const std::wstring wide = system::toSystemWide(folder);
    SetEnvironmentVariableW(L"TMP", wide.c_str());
    SetEnvironmentVariableW(L"TEMP", wide.c_str());
    _wputenv_s(L"TMP", wide.c_str());
    _wputenv_s(L"TEMP", wide.c_str());
}

void endProcess(long long id)
{
    if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id)))
    {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

bool libraryStillLoaded(const std::string& fullPath)
{
    return GetModuleHandleW(system::toSystemWide(fullPath).c_str()) != nullptr;
}
} // namespace module_host::validate
