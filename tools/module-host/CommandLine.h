#pragma once

// The command line of module-host: a command, the module library, a file,
// and options, in the usual form of command-line tools.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace module_host
{
enum class Command
{
    Help,
    Version,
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
    // The class the commands create: --class (UTF-8) and --subtype.
    std::u16string classId = u"Orvik-Text File";
    int32_t classSubType = 2;
    bool classGiven = false; // --class or --subtype was given

    // Throws UsageError on wrong arguments. arguments[0] is the program.
    static CommandLine parse(const std::vector<std::string>& arguments);
};

extern const char* const programName;
std::string usageLine();
std::string helpText();
// "module-host VERSION": the version of the framework it was built with.
std::string versionText();
} // namespace module_host
