// The process's folder, umask, signal handlers, threads, descriptors and
// memory read from the system (/proc where Linux has it), and standard
// output and error drained from pipes.

#include "validate/ProcessState.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>

namespace module_host::validate
{
namespace
{
// A stream that is not captured keeps -1 here, which drain takes as nothing to read. After a
// capture only the read ends are still used.
int captureEnds[2][2] = {{-1, -1}, {-1, -1}}; // [stream][read, write]
int savedError = -1;

// Collects what waits in the pipe now, not all that will ever come. The read end is non-blocking,
// so an empty pipe gives an error other than EINTR and ends the loop; on a blocking descriptor
// this would wait for the writer.
std::string drain(int descriptor)
{
    std::string bytes;
    if (descriptor < 0)
        return bytes;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0)
        {
            bytes.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return bytes;
    }
}

// Sets up no buffer of its own, so each write reaches the descriptor at once and there is nothing
// to flush. Single characters arrive through overflow, which hands them to xsputn.
class DescriptorBuffer final : public std::streambuf
{
public:
    explicit DescriptorBuffer(int descriptor) : descriptor(descriptor) {}

protected:
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char byte = static_cast<char>(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        std::streamsize left = count;
        while (left > 0)
        {
            const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            data += written;
            left -= written;
        }
        // After a failed write this is less than count, which the stream turns into its bad state.
        return count - left;
    }

private:
    int descriptor;
};

// Gives -1 when the folder cannot be opened, as where there is no /proc, so that unknown differs
// from zero. Names with a leading dot are left out, among them "." and "..".
int countEntries(const char* folder)
{
    DIR* listing = opendir(folder);
    if (!listing)
        return -1;
    int entries = 0;
    while (const dirent* entry = readdir(listing))
        entries += entry->d_name[0] != '.';
    closedir(listing);
    return entries;
}
} // namespace

ProcessState processState()
{
    ProcessState state;
    char folder[4096];
    if (getcwd(folder, sizeof folder))
        state.folder = folder;
    // The umask can only be read by setting it, so it is 022 for a moment and then put back.
    const mode_t mask = umask(022);
    umask(mask);
    state.fileMask = static_cast<int>(mask);
    for (int number = 1; number < NSIG; ++number)
    {
        if (number == SIGKILL || number == SIGSTOP)
            continue;
        struct sigaction action;
        // Numbers the C library keeps for itself are refused here and left out of the state.
        if (sigaction(number, nullptr, &action) != 0)
            continue;
        state.signals.emplace_back(number, reinterpret_cast<uintptr_t>(action.sa_handler));
    }
    return state;
}

ProcessCounts processCounts()
{
    ProcessCounts counts;
    counts.threads = countEntries("/proc/self/task");
    const int descriptors = countEntries("/proc/self/fd");
    // With descriptors 0, 1 and 2 open, the listing shows 4 entries, its own included, and the
    // count is 3.
    counts.descriptors = descriptors < 0 ? -1 : descriptors - 1; // the listing's own
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // Both fields are in pages: 500 resident pages of 4096 bytes give 2048000.
    if (statm >> size >> resident)
        counts.residentBytes = resident * sysconf(_SC_PAGESIZE);
    return counts;
}

void noteModuleLoaded(void*)
{
    // Every thread is counted here: the system starts none on its own.
}

std::string signalName(int signal)
{
    const char* text = strsignal(signal);
    return "signal " + std::to_string(signal) + (text ? std::string(" (") + text + ")" : std::string());
}

void captureStandardStreams()
{
    // Text written before the capture must leave for the original streams, or it would be counted
    // as the module's.
    std::cout.flush();
    std::cerr.flush();
    // Copied before dup2 replaces standard error below; originalErrorStream writes to this copy.
    savedError = dup(STDERR_FILENO);
    for (int stream = 0; stream < 2; ++stream)
    {
        if (pipe(captureEnds[stream]) != 0)
            return;
#if defined(F_SETPIPE_SZ)
        // Output waits in the pipe until takeModuleOutput is called, and a write to a full pipe
        // blocks the writer, so 1 MiB is asked for.
        fcntl(captureEnds[stream][1], F_SETPIPE_SZ, 1 << 20);
#endif
        fcntl(captureEnds[stream][0], F_SETFL, fcntl(captureEnds[stream][0], F_GETFL) | O_NONBLOCK);
        fcntl(captureEnds[stream][0], F_SETFD, FD_CLOEXEC);
        dup2(captureEnds[stream][1], stream == 0 ? STDOUT_FILENO : STDERR_FILENO);
        // The standard descriptor is now the write end, so this second number for it is not
        // needed.
        close(captureEnds[stream][1]);
    }
}

ModuleOutput takeModuleOutput()
{
    // Text still in the C library's buffers is not in the pipes yet and would be missing from this
    // result.
    std::fflush(stdout);
    std::fflush(stderr);
    return ModuleOutput{drain(captureEnds[0][0]), drain(captureEnds[1][0])};
}

std::ostream& originalErrorStream()
{
    if (savedError < 0)
        return std::cerr;
    // Built at the first call that finds a saved descriptor, then kept for the life of the
    // process.
    static DescriptorBuffer buffer(savedError);
    static std::ostream stream(&buffer);
    return stream;
}
} // namespace module_host::validate
