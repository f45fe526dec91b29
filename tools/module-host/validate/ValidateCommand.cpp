#include "ValidateCommand.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>

#include "CheckGroups.h"
#include "CommandLine.h"
#include "GroupRunner.h"
#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "IsolatedRun.h"
#include "ReportWriter.h"
#include <mpsdk/host/Utf8Paths.h>
#include "ValidateOptions.h"

namespace module_host::validate
{
namespace
{
int listGroups()
{
    for (const CheckGroup& group : checkGroups())
    {
        std::string name = group.name;
        name.resize(10, ' ');
        std::cout << name << group.description << (group.needsClass ? " (needs --class)" : "") << '\n';
    }
    return 0;
}

int runAsChild(const ValidateOptions& options)
{
    const CheckGroup* group = findGroup(*options.childGroup);
    auto channel = channelOnStandardOutput();
    runGroupHere(*group, options, fullPathOf(options.module), *channel);
    return 0;
}
} // namespace

int runValidateCommand(const std::vector<std::string>& arguments)
{
    ValidateOptions options;
    try
    {
        options = ValidateOptions::parse(arguments);
    }
    catch (const UsageError& error)
    {
        std::cerr << programName << ": " << error.what() << '\n'
                  << "Usage: module-host validate MODULE [--class ID [--subtype N]] [--level 1..3] [--only GROUP...]\n"
                  << "                            [--junit FILE] [--seed N] [--timeout S] [--trace]\n"
                  << "Try '" << programName << " validate --help' for more information.\n";
        return 2;
    }
    if (options.help)
    {
        std::cout << validateHelpText();
        return 0;
    }
    if (options.list)
        return listGroups();
    if (options.childGroup)
        return runAsChild(options);

    const std::string modulePath = fullPathOf(options.module);
    std::error_code error;
    const auto status = std::filesystem::status(pathFromUtf8(modulePath), error);
    if (!std::filesystem::is_regular_file(status))
    {
        std::cerr << programName << ": cannot validate '" << options.module << "': "
                  << (std::filesystem::exists(status) ? "not a file" : "no such file") << '\n';
        return 1;
    }
    if (!options.seedGiven)
        options.seed = std::random_device{}();

    std::cout << "module-host validate " << modulePath << '\n';
    if (options.classId)
        std::cout << "class \"" << options.classIdUtf8 << "\" (sub-type " << options.subType << "), ";
    else
        std::cout << "no class named (factory only), ";
    std::cout << "level " << options.level << ", seed " << options.seed << '\n' << std::flush;

    const auto started = std::chrono::steady_clock::now();
    ConsoleReport console(std::cout);
    std::vector<CheckResult> results;
    for (const CheckGroup& group : checkGroups())
    {
        if (!options.only.empty() && std::find(options.only.begin(), options.only.end(), group.name) == options.only.end())
            continue;
        runGroupIsolated(group, options, modulePath, [&](const CheckResult& result) {
            console.line(result);
            results.push_back(result);
        });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    bool failed = false;
    for (const CheckResult& result : results)
        failed = failed || result.status == CheckStatus::Fail;
    if (failed)
        std::cout << "validation failed; the same traffic again: --seed " << options.seed << '\n';
    console.summary(results);
    if (options.junit)
        writeJUnitReport(*options.junit, "module-host validate " + modulePath, results, seconds);
    return failed ? 1 : 0;
}
} // namespace module_host::validate
