#pragma once

// Runs the built module-host as a subprocess, the way a user runs it, and
// collects what it printed and how it ended. A run that takes longer than the
// limit is killed and reported as hung. How a program is started is the
// platform's (system/ToolRunPosix.cpp, system/ToolRunWindows.cpp); the
// terminal and the limits are POSIX only.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace module_host_tests
{
struct ToolResult
{
    int exitCode = -1;     // when the program exited
    int signal = 0;        // when a signal ended it (a crash); on Windows the exception code
    bool hung = false;     // when it had to be killed
    std::string out;       // standard output
    std::string err;       // standard error

    std::vector<std::string> errLines() const;
};

struct ToolRun
{
    std::vector<std::string> arguments;         // after the program name
    std::optional<std::string> input = std::nullopt; // standard input; /dev/null when absent
    std::filesystem::path workingDirectory = ".";
    // Added to the program's environment (NAME, value).
    std::vector<std::pair<std::string, std::string>> environment = {};
    // Standard output goes to this file or device instead of being collected.
    std::optional<std::string> outputTo = std::nullopt;
    // The program's file-size limit in bytes (RLIMIT_FSIZE), when given.
    std::optional<unsigned long long> fileSizeLimit = std::nullopt;
    // The program's address-space limit in bytes (RLIMIT_AS), when given.
    std::optional<unsigned long long> addressSpaceLimit = std::nullopt;

    ToolResult run() const;
    // With a terminal on standard input: answers the first prompt with
    // typedLine and answers what the terminal showed (output and errors mixed).
    ToolResult runAtTerminal(const std::string& typedLine) const;
};

std::string programPath();
std::string builtModulePath();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh folder, removed when the object ends.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }

private:
    std::filesystem::path folder;
};
} // namespace module_host_tests
