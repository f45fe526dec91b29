// ToolRun on POSIX: fork and exec, standard streams in files, the limits
// set with setrlimit, a terminal made with forkpty.

#include "ToolRun.h"
#include "ToolRunPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace module_host_tests
{
namespace
{
// Long enough for a whole validation at the highest level in a sanitizer
// build on a busy machine; a run still going then has hung.
constexpr auto timeLimit = std::chrono::seconds(180);

// The pointers borrow from program and arguments, so both must outlive the vector and stay
// unchanged until execv. The arguments {"a", "b"} give program, "a", "b" and a closing null.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments, std::string& program)
{
    program = programPath();
    std::vector<char*> argv{program.data()};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child within the time limit; kills it when it hangs.
void awaitChild(pid_t child, ToolResult& result)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    int status = 0;
    for (;;)
    {
        // WNOHANG returns 0 while the child still runs, which lets the loop get to its deadline
        // check.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            // Collects the killed child so no zombie stays behind. The return skips the decoding
            // below, so exitCode stays -1 and signal 0.
            waitpid(child, &status, 0);
            result.hung = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Just one of the two fields is set: a program ended by SIGSEGV leaves exitCode at -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}
} // namespace

// Output goes to files rather than pipes, so the program cannot block on a full pipe while the
// parent does nothing but wait. The folder io must last until both files are read back.
ToolResult ToolRun::run() const
{
    TemporaryFolder io;
    const auto inputPath = io / "stdin";
    const auto outPath = io / "stdout";
    const auto errPath = io / "stderr";
    writeFile(inputPath, input.value_or(std::string()));

    std::string program;
    std::vector<char*> argv = argumentVector(arguments, program);
    const std::string directory = workingDirectory.string();
    const std::string inputName = input ? inputPath.string() : std::string("/dev/null");
    const std::string outName = outputTo.value_or(outPath.string());
    const std::string errName = errPath.string();

    ToolResult result;
    const pid_t child = fork();
    if (child == 0)
    {
        const int in = ::open(inputName.c_str(), O_RDONLY);
        // A file named by outputTo is not truncated: it is overwritten from its start. It is
        // opened before chdir, so a relative name is resolved against the test's own directory.
        const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | (outputTo ? 0 : O_TRUNC), 0600);
        const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Any failed setup step ends the child with 127, the same code as a failed execv. _exit
        // skips the exit handlers and stream buffers copied from the parent.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(directory.c_str()) != 0)
            _exit(127);
        setsid(); // no controlling terminal: the tool must not find one
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (fileSizeLimit)
        {
            // Soft and hard limit are equal, so an unprivileged program cannot raise it again.
            // Limits survive execv.
            struct rlimit limit{static_cast<rlim_t>(*fileSizeLimit), static_cast<rlim_t>(*fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        if (addressSpaceLimit)
        {
            struct rlimit limit{static_cast<rlim_t>(*addressSpaceLimit), static_cast<rlim_t>(*addressSpaceLimit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
        }
        execv(argv[0], argv.data());
        // Reached only when execv failed, since on success it does not return.
        _exit(127);
    }
    if (child < 0)
        throw std::runtime_error("fork failed");
    awaitChild(child, result);
    if (!outputTo)
        result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Of the fields, only arguments and workingDirectory take effect here. Everything shown lands in
// out, and err stays empty.
ToolResult ToolRun::runAtTerminal(const std::string& typedLine) const
{
    std::string program;
    std::vector<char*> argv = argumentVector(arguments, program);
    const std::string directory = workingDirectory.string();

    ToolResult result;
    int terminal = -1;
    // The child gets the new terminal as its standard streams and controlling terminal; the parent
    // holds the other end in terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0)
    {
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        throw std::runtime_error("forkpty failed");

    // Read what the terminal shows; type the line once a prompt appears.
    bool typed = false;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    for (;;)
    {
        pollfd poller{terminal, POLLIN, 0};
        // The 50 ms wait keeps the deadline check running even when the program shows nothing.
        if (poll(&poller, 1, 50) > 0)
        {
            char buffer[4096];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                break; // the program closed the terminal: it ended
            result.out.append(buffer, static_cast<size_t>(got));
        }
        // Searching all the output so far finds a prompt that arrives split over two reads.
        if (!typed && result.out.find("(empty to cancel): ") != std::string::npos)
        {
            const std::string line = typedLine + "\n";
            if (write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                break;
            typed = true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
    }
    close(terminal);
    // Starts a time limit of its own, so a run here can take up to about 360 seconds before it is
    // killed.
    awaitChild(child, result);
    return result;
}

std::filesystem::path makeTemporaryFolder()
{
    // mkdtemp replaces the X characters in place, so pattern must be writable and afterwards holds
    // the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "module-host-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}
} // namespace module_host_tests
