#pragma once

// What a module must leave as it found it in the host's process, read the
// same way on every platform (platform/*/ProcessState.cpp). A value the
// platform cannot read stays at its "unknown" default and is not compared.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace module_host::validate
{
struct ProcessState
{
    std::string folder;                             // the current folder
    int fileMask = -1;                              // the umask
    std::vector<std::pair<int, uintptr_t>> signals; // each catchable signal and its handler
};

struct ProcessCounts
{
    // Every thread (POSIX); on Windows, whose system starts and ends threads
    // of its own pools at any time, those that began in a module library
    // marked with noteModuleLoaded.
    int threads = -1;
    int descriptors = -1; // open descriptors (handles on Windows)
    long long residentBytes = -1;
};

ProcessState processState();
ProcessCounts processCounts();
// The module library just loaded (the loader's handle): where threads are
// told apart by where they began, a thread that began in its code is the
// module's, even after the library is unloaded.
void noteModuleLoaded(void* library);
std::string signalName(int signal);

// What the module wrote on standard output and standard error.
struct ModuleOutput
{
    std::string out;
    std::string err;
};

// From now on standard output and standard error go into pipes this process
// drains itself (where the platform can); what a call wrote is taken after it.
void captureStandardStreams();
ModuleOutput takeModuleOutput();
// The standard error the process had before the capture, for the trace
// (where the platform captures; otherwise standard error itself).
std::ostream& originalErrorStream();
} // namespace module_host::validate
