// The process's folder and memory read from the system.
// Windows has no umask and no signal handlers of this kind, and the child's
// standard output is its channel to the parent: those are not compared.

#include "validate/ProcessState.h"

#include <windows.h>
#include <psapi.h>

#include <iostream>

#include "SystemWide.h"

namespace module_host::validate
{
ProcessState processState()
{
    ProcessState state;
    wchar_t folder[32768];
    const DWORD length = GetCurrentDirectoryW(32768, folder);
    if (length > 0 && length < 32768)
        state.folder = platform::fromSystemWide(folder, static_cast<int>(length));
    return state;
}

ProcessCounts processCounts()
{
    ProcessCounts counts;
    // Threads and handles come and go with the system's own pools here:
    // only the memory is compared.
    PROCESS_MEMORY_COUNTERS memory{};
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        counts.residentBytes = static_cast<long long>(memory.WorkingSetSize);
    return counts;
}

std::string signalName(int signal)
{
    return "signal " + std::to_string(signal);
}

void captureStandardStreams()
{
}

ModuleOutput takeModuleOutput()
{
    return {};
}

std::ostream& originalErrorStream()
{
    return std::cerr;
}
} // namespace module_host::validate
