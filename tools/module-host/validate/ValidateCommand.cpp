/*
 * Carries out one validate command line, from parsing to exit status. Help, the list and the two
 * child modes answer first and return. Otherwise the module file is looked up, a seed is settled,
 * and the classes to check become a list of option sets, one per run. runGroups takes each run
 * through the selected groups and collects the results as they come back from the group processes.
 * Together the results decide the exit status, what becomes of the seed file, the summary and the
 * JUnit report. The seed must be settled before the option sets are copied, since each run reads
 * it from its own copy.
 */
#include "ValidateCommand.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <system_error>

#include "CheckCatalogue.h"
#include "CheckGroups.h"
#include "CommandLine.h"
#include "DescribedClasses.h"
#include "GroupRunner.h"
#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "IsolatedRun.h"
#include "ReportWriter.h"
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Utf8Paths.h>
#include "ValidateOptions.h"

namespace module_host::validate
{
namespace
{
// Goes through the whole catalogue once per group, so checks come out under their group even if
// the catalogue mixes the groups. A check whose group checkGroups() does not hold is not printed.
int listGroups()
{
    for (const CheckGroup& group : checkGroups())
    {
        std::string name = group.name;
        // Exactly 10 characters: a shorter name is padded and a longer one is cut, so the
        // descriptions start in one column.
        name.resize(10, ' ');
        std::cout << name << group.description << (group.needsClass ? " (needs a class: --class, or those the module describes)" : "") << '\n';
        for (const NamedCheck& check : namedChecks())
        {
            // The std::string makes this a comparison of text rather than of pointers.
            if (group.name != std::string(check.group))
                continue;
            std::string checkName = std::string(check.group) + "/" + check.name;
            // At least 30 columns, and at least one space after the name: 12 characters are padded
            // to 30, while 34 become 35 and push the level one column further instead of running
            // into it.
            checkName.resize(std::max<size_t>(checkName.size() + 1, 30), ' ');
            std::cout << "  " << checkName << "level " << check.level << "  " << check.title << '\n';
        }
    }
    return 0;
}

// The seed kept by an earlier failing run, if the file holds one.
std::optional<uint32_t> keptSeed(const std::string& file)
{
    // A file that is missing, empty or does not start with a number fails the extraction and gives
    // no seed. Reading into a wider type lets a number too large for a seed be seen and refused:
    // 4294967295 is kept, 4294967296 is not.
    std::ifstream in(pathFromUtf8(file));
    unsigned long long seed = 0;
    if (in >> seed && seed <= UINT32_MAX)
        return static_cast<uint32_t>(seed);
    return std::nullopt;
}

// Keeps a failing seed for the next run; forgets it once its run passes.
void keepSeed(const std::string& file, uint32_t seed, bool failed)
{
    std::error_code ignored;
    // After a pass the file goes away, so the next run draws a new seed instead of repeating one
    // that no longer fails. Removal goes through an error code: a file that was never there is the
    // ordinary case and is not reported.
    if (!failed)
    {
        std::filesystem::remove(pathFromUtf8(file), ignored);
        return;
    }
    std::ofstream out(pathFromUtf8(file), std::ios::trunc);
    out << seed << '\n';
    // The flush forces the write, so a file that could not be opened and a disk that is full both
    // show up here. It is only a message: the verdict of the run does not depend on the seed file.
    if (!out.flush())
        std::cerr << programName << ": cannot keep the seed in '" << file << "'\n";
}

// Every group for the class options names (or none), each result reported
// as it arrives.
std::vector<CheckResult> runGroups(const ValidateOptions& options, const std::string& modulePath,
                                   ConsoleReport& console)
{
    std::vector<CheckResult> results;
    std::string objectsRoot; // the first identity or counting check of the objects that failed
    // objectsRoot starts empty in each call, so broken objects of one class do not turn the
    // failures of the next class into skips. It relies on the order of checkGroups(): only results
    // that arrive after the root failure are changed.
    for (const CheckGroup& group : checkGroups())
    {
        if (!options.runsGroup(group.name))
            continue;
        runGroupIsolated(group, options, modulePath, [&](const CheckResult& reported) {
            CheckResult result = reported;
            // The first failing root check of the "objects" group keeps its Fail and is remembered
            // below. Each Fail after it, in the same group or a later one, becomes a Skip that
            // names it, so one fault is counted once. Passes and warnings go through unchanged.
            if (result.status == CheckStatus::Fail && !objectsRoot.empty())
            {
                // The objects' identity or count is broken: what later groups
                // find wrong with those objects is that fault again.
                result.status = CheckStatus::Skip;
                result.detail = "depends on \"" + objectsRoot + "\", which failed";
            }
            else if (result.status == CheckStatus::Fail && objectsRoot.empty() && result.group == "objects")
                if (const NamedCheck* check = findCheckByTitle(result.group, result.check); check && check->root)
                    objectsRoot = "[objects] " + result.check;
            console.line(result);
            results.push_back(result);
        });
    }
    return results;
}

// `class "Orvik-Text File" (sub-type 2)`
std::string classNamed(const ValidateOptions& options)
{
    return "class \"" + options.classIdUtf8 + "\" (sub-type " + std::to_string(options.subType) + ")";
}

// "53 passed, 1 failed, 2 skipped"
std::string counted(const std::vector<CheckResult>& results)
{
    int passed = 0, failed = 0, skipped = 0;
    for (const CheckResult& result : results)
    {
        // A warning counts as passed, as it does for the exit status, which looks for Fail alone.
        // The comparisons add 0 or 1.
        passed += result.status == CheckStatus::Pass || result.status == CheckStatus::Warn;
        failed += result.status == CheckStatus::Fail;
        skipped += result.status == CheckStatus::Skip;
    }
    std::string text = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    if (skipped > 0)
        text += ", " + std::to_string(skipped) + " skipped";
    return text;
}

int runAsChild(const ValidateOptions& options)
{
    // The group is there to dereference because ValidateOptions::parse refuses a --child-group
    // that findGroup does not know. The results travel over the channel on standard output, so
    // nothing else may be printed there, and the status is 0 even when checks fail.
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
    // The list needs no module, so it comes before any use of options.module, which parse leaves
    // empty for a bare --list.
    if (options.list)
        return listGroups();
    // Both child modes return before the banner and the seed handling below, whose text would
    // otherwise mix with what the channel sends on standard output.
    if (options.childGroup)
        return runAsChild(options);
    if (options.childDescribe)
    {
        describeClassesHere(fullPathOf(options.module), *channelOnStandardOutput());
        return 0;
    }

    const std::string modulePath = fullPathOf(options.module);
    std::error_code error;
    // With an error code the query does not throw: a path that leads nowhere gives a status for
    // which exists() is false, and the message below tells that from a directory. Symbolic links
    // are followed, so a link to a library is accepted.
    const auto status = std::filesystem::status(pathFromUtf8(modulePath), error);
    if (!std::filesystem::is_regular_file(status))
    {
        std::cerr << programName << ": cannot validate '" << options.module << "': "
                  << (std::filesystem::exists(status) ? "not a file" : "no such file") << '\n';
        return 1;
    }
    std::string seedOrigin;
    // A seed on the command line wins over the kept one. Taking the kept seed sets seedGiven,
    // which stops the random draw below from replacing it.
    if (!options.seedGiven && options.seedFile)
        if (const auto kept = keptSeed(*options.seedFile))
        {
            options.seed = *kept;
            options.seedGiven = true;
            seedOrigin = " (kept in " + *options.seedFile + " by a failing run)";
        }
    if (!options.seedGiven)
        options.seed = std::random_device{}();

    std::cout << "module-host validate " << modulePath << '\n';
    // Without --class, each class the module describes in turn.
    std::vector<ValidateOptions> runs;
    std::string notDescribed;
    if (!options.classId)
    {
        // Three outcomes: a list with classes gives one run for each; an empty list and no list at
        // all give none, and notDescribed then says why, keeping a reason that
        // readDescribedClasses has already put there.
        const auto described = readDescribedClasses(options, modulePath, notDescribed);
        for (const ClassToValidate& entry : described.value_or(std::vector<ClassToValidate>{}))
        {
            // Each run is a full copy of the options with the class and sub-type replaced, so a
            // --subtype given without --class is overridden by what the module describes.
            ValidateOptions run = options;
            run.classId = utf16FromUtf8(entry.identifier);
            run.classIdUtf8 = entry.identifier;
            run.subType = entry.subType;
            runs.push_back(std::move(run));
        }
        if (described && described->empty())
            notDescribed = "it describes no class";
        else if (!described && notDescribed.empty())
            notDescribed = "it does not describe its classes";
    }
    // Reached with --class, where the options already name the class, and when no class was
    // described, where classId stays empty and the run is labelled factory only.
    if (runs.empty())
        runs.push_back(options);
    if (runs.size() > 1)
    {
        std::cout << runs.size() << " classes described by the module:";
        for (size_t i = 0; i < runs.size(); ++i)
            std::cout << (i > 0 ? ", " : " ") << '"' << runs[i].classIdUtf8 << "\" (sub-type " << runs[i].subType
                      << ")";
        std::cout << '\n';
    }

    const auto started = std::chrono::steady_clock::now();
    ConsoleReport console(std::cout);
    std::vector<CheckResult> results;
    std::vector<CheckResult> reported; // as the JUnit report names them
    std::vector<std::pair<std::string, std::string>> perClass; // the class named, its counts
    for (const ValidateOptions& run : runs)
    {
        if (run.classId)
            std::cout << classNamed(run) << ", ";
        else
            std::cout << "no class named (factory only; " << notDescribed << "), ";
        // Flushed so that this heading is out before the group processes start.
        std::cout << "level " << run.level << ", seed " << run.seed << seedOrigin << '\n' << std::flush;
        std::vector<CheckResult> classResults = runGroups(run, modulePath, console);
        if (run.classId)
            perClass.emplace_back(classNamed(run), counted(classResults));
        results.insert(results.end(), classResults.begin(), classResults.end());
        // Only this copy gets the class in its group name. The results kept for the summary and
        // the verdict have the plain names.
        for (CheckResult& result : classResults)
            if (runs.size() > 1)
                result.group += " (" + run.classIdUtf8 + ")"; // one name per case in the JUnit report
        reported.insert(reported.end(), classResults.begin(), classResults.end());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    bool failed = false;
    for (const CheckResult& result : results)
        failed = failed || result.status == CheckStatus::Fail;
    // All runs share one seed, so this single number repeats the traffic for whichever class
    // failed.
    if (failed)
        std::cout << "validation failed; the same traffic again: --seed " << options.seed << '\n';
    else
        std::cout << "seed " << options.seed << '\n';
    if (options.seedFile)
        keepSeed(*options.seedFile, options.seed, failed);
    for (const auto& [named, counts] : perClass)
        std::cout << named << ": " << counts << '\n';
    console.summary(results);
    if (options.junit)
        writeJUnitReport(*options.junit, "module-host validate " + modulePath, reported, seconds);
    return failed ? 1 : 0;
}
} // namespace module_host::validate
