#pragma once

// Watches what a module must leave alone in the host's process: after every
// call, the current folder, every attribute of the process, the calling
// thread and the C and C++ runtimes (ProcessState), the host's descriptors
// and anything written on standard output or standard error; at the end of a
// group (every object released, the library unloaded), the threads, the open
// descriptors, the libraries, child processes and file locks left.
// A change is a fault naming the call; the folder is put back so the
// validator keeps working, the rest is taken as the new normal so that one
// change is told once.

#include <string>
#include <vector>

#include "ModuleCalls.h"
#include "ProcessState.h"

namespace module_host::validate
{
class ProcessWatch final : public CallObserver
{
public:
    // modulePath: the module's own library, which the unload group judges.
    explicit ProcessWatch(std::string modulePath);

    void afterCall(const std::string& call) override;
    // The threads and descriptors against those before the group's first call.
    void atEnd();
    const std::vector<std::string>& faults() const { return found; }

private:
    void compare(const std::string& call, const std::map<std::string, std::string>& before,
                 const std::map<std::string, std::string>& after);

    // A first fingerprint before anything is counted: it opens what it keeps
    // open (the thread's status).
    bool warmed;
    ProcessState state;
    ProcessCounts counts;
    const std::map<int, std::string> initialDescriptors; // the host's
    std::map<int, std::string> lastDescriptors;          // as last reported
    const Leftovers initialLeftovers;
    std::string modulePath;
    std::string lastFingerprint; // of state
    std::vector<std::string> found;
};

// "12 bytes on standard output: "hello..."": the first bytes of what was written.
std::string writtenText(const std::string& bytes, const char* stream);
} // namespace module_host::validate
