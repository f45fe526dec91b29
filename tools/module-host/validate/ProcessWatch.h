#pragma once

// Watches what a module must leave alone in the host's process: after every
// call, the current folder, the umask, the signal handlers and anything
// written on standard output or standard error; at the end of a group (every
// object released, the library unloaded), the threads and open descriptors.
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
    ProcessWatch();

    void afterCall(const std::string& call) override;
    // The threads and descriptors against those before the group's first call.
    void atEnd();
    const std::vector<std::string>& faults() const { return found; }

private:
    ProcessState state;
    ProcessCounts counts;
    std::vector<std::string> found;
};

// "12 bytes on standard output: "hello..."": the first bytes of what was written.
std::string writtenText(const std::string& bytes, const char* stream);
} // namespace module_host::validate
