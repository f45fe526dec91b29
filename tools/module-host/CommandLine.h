#pragma once

// The command line of module-host: a command, the module library, a file,
// and options, in the usual form of command-line tools.

#include <optional>
#include <string>
#include <vector>

namespace module_host
{
enum class Command
{
    Help,
    Info,
    Open,
    Load,
    Save,
};

struct CommandLine
{
    Command command = Command::Help;
    std::string module;
    std::optional<std::string> file;
    std::optional<std::string> text;      // --text
    std::optional<std::string> resources; // --resources
    bool trace = false;                   // --trace

    // Throws UsageError on wrong arguments. arguments[0] is the program.
    static CommandLine parse(const std::vector<std::string>& arguments);
};

extern const char* const programName;
std::string usageLine();
std::string helpText();
} // namespace module_host
