// ToolRun on Windows: CreateProcessW with pipes for standard output and
// error, drained by a thread each; the program and every process it starts
// in a job, so that a hung run is ended whole (TerminateJobObject) and its
// pipes close. An exit code in the range of exception codes is a crash.
// What it printed is read with LF line ends, as on POSIX.

#include "ToolRun.h"
#include "ToolRunPlatform.h"

#include <windows.h>

#include "system/windows/ArgumentQuoting.h"
#include "system/windows/ProcessStart.h"

#include <map>
#include <random>
#include <stdexcept>
#include <thread>

namespace module_host_tests
{
namespace
{
// As on POSIX: a whole validation at the highest level, here under an
// emulator beside the suite's other programs, on a busy machine; a run
// still going then has hung.
constexpr DWORD timeLimitMs = 600000;

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// This process's environment with the run's variables put in (a name given
// twice: the run's value), as CreateProcessW takes it.
std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& added)
{
    std::map<std::wstring, std::wstring> variables;
    if (wchar_t* strings = GetEnvironmentStringsW())
    {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
        {
            const std::wstring text(entry);
            const size_t equals = text.find(L'=', 1); // "=C:=C:\..." entries start with '='
            if (equals != std::wstring::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : added)
        variables[wide(name)] = wide(value);
    std::wstring block;
    for (const auto& [name, value] : variables)
        block += name + L"=" + value + L'\0';
    return block + L'\0';
}

class Handle
{
public:
    explicit Handle(HANDLE handle = nullptr) : handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle; }
    HANDLE* out() { return &handle; }
    void reset()
    {
        if (handle)
            CloseHandle(handle);
        handle = nullptr;
    }

private:
    HANDLE handle;
};

// Reads a pipe to its end on a thread of its own.
class PipeReader
{
public:
    explicit PipeReader(HANDLE readEnd)
        : reader([this, readEnd] {
              char buffer[8192];
              DWORD got = 0;
              while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
                  bytes.append(buffer, got);
          })
    {
    }
    std::string take()
    {
        reader.join();
        return std::move(bytes);
    }
    ~PipeReader()
    {
        if (reader.joinable())
            reader.join();
    }

private:
    std::string bytes;
    std::thread reader;
};

// A pipe whose write end the child inherits.
void makeChildPipe(Handle& readEnd, Handle& writeEnd)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
}

// The program writes text in the C runtime's text mode: each line ends in
// CR LF, which the tests read as the LF it stands for.
std::string withLineFeeds(std::string text)
{
    size_t kept = 0;
    for (size_t at = 0; at < text.size(); ++at)
        if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n'))
            text[kept++] = text[at];
    text.resize(kept);
    return text;
}

bool isExceptionCode(DWORD code)
{
    return code >= 0xC0000000u;
}
} // namespace

ToolResult ToolRun::run() const
{
    if (outputTo || fileSizeLimit || addressSpaceLimit)
        throw std::logic_error("ToolRun: outputTo and the limits are POSIX only");
    TemporaryFolder io;
    const auto inputPath = io / "stdin";
    writeFile(inputPath, input.value_or(std::string()));

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle in(CreateFileW(input ? inputPath.wstring().c_str() : L"NUL", GENERIC_READ, FILE_SHARE_READ, &inheritable,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle outRead, outWrite, errRead, errWrite;
    makeChildPipe(outRead, outWrite);
    makeChildPipe(errRead, errWrite);

    Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get())
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    const std::wstring program = wide(programPath());
    std::wstring commandLine = module_host::system::quotedArgument(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + module_host::system::quotedArgument(wide(argument));
    std::wstring environmentText = environmentBlock(environment);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes.
    if (!module_host::system::startProcess(program.c_str(), commandLine.data(), TRUE,
                                             CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environmentText.data(),
                                             workingDirectory.wstring().c_str(), &startup, &process))
        throw std::runtime_error("CreateProcessW failed with error " + std::to_string(GetLastError()));
    Handle processHandle(process.hProcess), threadHandle(process.hThread);
    if (job.get())
        AssignProcessToJobObject(job.get(), processHandle.get());
    outWrite.reset();
    errWrite.reset();
    PipeReader out(outRead.get()), err(errRead.get());
    ResumeThread(threadHandle.get());

    ToolResult result;
    if (WaitForSingleObject(processHandle.get(), timeLimitMs) == WAIT_TIMEOUT)
    {
        result.hung = true;
        if (!job.get() || !TerminateJobObject(job.get(), 1))
            TerminateProcess(processHandle.get(), 1);
        WaitForSingleObject(processHandle.get(), INFINITE);
    }
    else
    {
        DWORD code = 0;
        GetExitCodeProcess(processHandle.get(), &code);
        if (isExceptionCode(code))
            result.signal = static_cast<int>(code);
        else
            result.exitCode = static_cast<int>(code);
        // Whatever it started and left behind goes with it, and its pipes close.
        if (job.get())
            TerminateJobObject(job.get(), 1);
    }
    result.out = withLineFeeds(out.take());
    result.err = withLineFeeds(err.take());
    return result;
}

ToolResult ToolRun::runAtTerminal(const std::string&) const
{
    throw std::logic_error("ToolRun: a run at a terminal is POSIX only");
}

std::filesystem::path makeTemporaryFolder()
{
    std::random_device entropy;
    std::mt19937 generator(entropy());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = base / ("module-host-test-" + std::to_string(generator()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error))
            return folder;
    }
    throw std::runtime_error("cannot make a temporary folder");
}
} // namespace module_host_tests
