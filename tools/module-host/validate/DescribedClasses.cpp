/*
 * Lists a module's classes by letting a child process load it and send them back as text lines.
 * describeClassesHere is the child's half and writes the lines; readDescribedClasses is the
 * parent's half, which starts the child, parses each line as it arrives and judges how the run
 * ended. The end line is what makes a list count: without it, classes already received are
 * dropped.
 */
#include "DescribedClasses.h"

#include <exception>
#include <filesystem>

#include "HostKit.h"
#include "IsolatedRun.h"
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/interfaces/Unknown.h>

namespace module_host::validate
{
namespace
{
// "described 2 Orvik-Text File": the sub-type, then the identifier to the
// line's end. "described-none": no description; "described-end": all sent.
constexpr std::string_view classLine = "described ";
// The hyphen stands where classLine has its space, so neither of these two lines can be taken for
// a class.
constexpr std::string_view noneLine = "described-none";
constexpr std::string_view endLine = "described-end";
} // namespace

void describeClassesHere(const std::string& modulePath, ParentChannel& channel)
{
    try
    {
        ModuleLibrary library(modulePath);
        gmpi::IMpUnknown* entry = library.factoryEntry();
        const auto classes = readModuleDescription(entry);
        entry->release();
        // A description with no classes sends only the end line, and the parent then answers an
        // empty list rather than none.
        if (!classes)
            channel.send(noneLine);
        else
            for (const DescribedClass& described : *classes)
                channel.send(std::string(classLine) + std::to_string(described.subType) + " " +
                             utf8FromUtf16(described.identifier));
    }
    catch (const std::exception&)
    {
        // Outweighs class lines sent before the exception: the parent answers none once it has
        // seen this line.
        channel.send(noneLine); // what cannot be loaded is the library group's finding
    }
    channel.send(endLine);
}

std::optional<std::vector<ClassToValidate>> readDescribedClasses(const ValidateOptions& options,
                                                                 const std::string& modulePath, std::string& why)
{
    IsolatedRun run;
    run.runInChild = [&](ParentChannel& channel) { describeClassesHere(modulePath, channel); };
    run.childArguments = {"validate", "--child-describe", "--", modulePath};
    // With an error code the call does not throw; on failure the working folder is just empty.
    std::error_code ignored;
    run.workingFolder = std::filesystem::temp_directory_path(ignored).string();
    // Seconds may have a fraction: 2.5 becomes 2500 milliseconds.
    run.timeLimit = std::chrono::milliseconds(static_cast<long long>(options.groupTimeLimitSeconds() * 1000));

    std::vector<ClassToValidate> classes;
    bool none = false;
    bool ended = false;
    const IsolatedEnd end = runIsolated(run, [&](const std::string& line) {
        if (line == noneLine)
            none = true;
        else if (line == endLine)
            ended = true;
        else if (line.starts_with(classLine))
        {
            const std::string rest = line.substr(classLine.size());
            // Only the first space splits: "2 Orvik-Text File" gives sub-type 2 and the identifier
            // "Orvik-Text File", its own space kept.
            const size_t space = rest.find(' ');
            if (space == std::string::npos)
                return;
            try
            {
                // std::stol throws when no number leads the line or it does not fit a long, and
                // the line is then passed over.
                classes.push_back({static_cast<int32_t>(std::stol(rest.substr(0, space))), rest.substr(space + 1)});
            }
            catch (const std::exception&)
            {
                // not a line of ours: a module that wrote on the channel itself
            }
        }
    });
    if (!ended)
    {
        why = end.kind == IsolatedEnd::Kind::Crashed    ? "the module crashed while it described itself (" + end.how + ")"
              : end.kind == IsolatedEnd::Kind::TimedOut ? "the module took too long to describe itself"
              : end.kind == IsolatedEnd::Kind::NotStarted ? "its description could not be read: " + end.how
                                                          : "its description ended early";
        return std::nullopt;
    }
    // The child ended properly here, so why is left as the caller passed it; only a run without
    // the end line writes it.
    if (none)
        return std::nullopt;
    return classes;
}
} // namespace module_host::validate
