/*
 * Turns the validate command line into a ValidateOptions value and answers questions about it.
 * isValidateCommand scans lightly, without throwing, to tell whether the command is meant at all;
 * parse then reads the arguments strictly and throws UsageError at the first one it cannot accept.
 * Group and check names are tested against the catalogue while parsing, so later code can look
 * them up without a failure path. runsGroup and checksSelectedIn both read the stored --only
 * names, one for the group and one for its checks.
 */
#include "ValidateOptions.h"

#include <cstdint>

#include <algorithm>

#include "CheckCatalogue.h"
#include "CheckGroups.h"
#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "OptionValues.h"

namespace module_host::validate
{
namespace
{
// Options that take a value, in the "--name VALUE" form.
constexpr const char* valueOptions[] = {"--class", "--subtype", "--level", "--only", "--junit",
                                        "--seed",  "--timeout", "--child-group", "--text", "--resources",
                                        "--seed-file", "--call-budget"};

// Matches the bare option only. An argument such as --level=3 is not in the list, which suits the
// scan in isValidateCommand: there is no separate value after it to step over. parse does not read
// --text and --resources, but their values have to be stepped over as well.
bool takesValue(const std::string& argument)
{
    for (const char* name : valueOptions)
        if (argument == name)
            return true;
    return false;
}

// The bounds come from the caller and also appear in the message. Callers pass limits that fit the
// type they cast to, such as 0 to UINT32_MAX for the seed, so widening a range here means looking
// at the cast there.
long long integerValue(const std::string& option, const std::string& text, long long least, long long most)
{
    const std::optional<long long> value = integerInRange(text, least, most);
    if (!value)
        throw UsageError(option + " needs an integer from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not '" + text + "'");
    return *value;
}

// Appends to the names already stored, so several --only options add up. Each name is stored as
// written, GROUP or GROUP/CHECK, and is split again by the methods that read it.
void addGroups(ValidateOptions& options, const std::string& list)
{
    size_t start = 0;
    // For "ab,cd" the first round takes "ab" and sets start to 3; the second finds no comma, takes
    // "cd" and sets start to 6, past the length of 5. With <= rather than <, an empty list or a
    // trailing comma yields an empty name, which is looked up like any other instead of being
    // dropped.
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string name = list.substr(start, comma - start);
        const size_t slash = name.find('/');
        // Without a slash the position is npos and substr gives the whole name, so both forms
        // share this line.
        const std::string group = name.substr(0, slash);
        if (!findGroup(group))
            throw UsageError("--only: no group '" + group + "' (module-host validate --list shows the groups)");
        if (slash != std::string::npos && !findCheck(group, name.substr(slash + 1)))
            throw UsageError("--only: no check '" + name.substr(slash + 1) + "' in group '" + group +
                             "' (module-host validate --list shows the checks)");
        options.only.push_back(name);
        start = comma + 1;
    }
}
} // namespace

// The first argument that is neither an option nor an option's value decides: "--level 3 validate
// m" is a validate command, "info validate" is not. Options it does not know are passed over
// without complaint, since they may belong to another command.
bool isValidateCommand(const std::vector<std::string>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // After "--" the next argument is the command even if it starts with a dash, so the scan
        // ends here either way.
        if (argument == "--")
            return i + 1 < arguments.size() && arguments[i + 1] == "validate";
        if (!argument.empty() && argument[0] == '-' && argument != "-")
        {
            // Without this step the 3 of "--level 3 validate" would be taken for the command.
            if (takesValue(argument))
                ++i;
            continue;
        }
        return argument == "validate";
    }
    return false;
}

// Options and operands may come in any order; operands are gathered first and judged after the
// loop, when it is known whether --help or --list was given. When an option with a single value is
// repeated, the last one counts, while --only accumulates.
ValidateOptions ValidateOptions::parse(const std::vector<std::string>& arguments)
{
    ValidateOptions options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are operands, as is everything after "--". The empty
        // test must come before argument[0] is compared.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-")
        {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--")
            optionsEnded = true;
        else if (argument == "--trace")
            options.trace = true;
        else if (argument == "--memcheck")
            options.memcheck = true;
        else if (argument == "--trace=full")
            options.trace = options.traceFull = true;
        else if (argument == "-h" || argument == "--help")
            options.help = true;
        else if (argument == "--list")
            options.list = true;
        else if (auto id = optionValue(arguments, i, "--class"))
        {
            // Both forms are kept: classId says whether a class was named and holds the converted
            // identifier, classIdUtf8 is the text as typed, for messages and reports.
            options.classId = classIdentifier(*id);
            options.classIdUtf8 = *id;
        }
        else if (auto subType = optionValue(arguments, i, "--subtype"))
            options.subType = static_cast<int32_t>(integerValue("--subtype", *subType, INT32_MIN, INT32_MAX));
        else if (auto level = optionValue(arguments, i, "--level"))
            options.level = static_cast<int>(integerValue("--level", *level, 1, 3));
        else if (auto groups = optionValue(arguments, i, "--only"))
        {
            // The loop below stops at the first argument that does not begin with a group's name,
            // so in "--only objects my.so" the module is still read as an operand. A module whose
            // path begins with a group's name and a slash has to stand before --only or after
            // "--".
            addGroups(options, *groups);
            // --only GROUP GROUP ...: the names that follow, while they are groups.
            while (i + 1 < arguments.size() && findGroup(arguments[i + 1].substr(0, arguments[i + 1].find('/'))))
                addGroups(options, arguments[++i]);
        }
        else if (auto file = optionValue(arguments, i, "--junit"))
        {
            if (file->empty())
                throw UsageError("--junit needs a file name");
            options.junit = *file;
        }
        else if (auto seed = optionValue(arguments, i, "--seed"))
        {
            options.seed = static_cast<uint32_t>(integerValue("--seed", *seed, 0, UINT32_MAX));
            // Kept apart from the value because 0 is a seed like any other and could not stand for
            // "not given".
            options.seedGiven = true;
        }
        else if (auto file = optionValue(arguments, i, "--seed-file"))
        {
            if (file->empty())
                throw UsageError("--seed-file needs a file name");
            options.seedFile = *file;
        }
        else if (auto budget = optionValue(arguments, i, "--call-budget"))
            options.callBudgetMilliseconds = static_cast<int>(integerValue("--call-budget", *budget, 1, 3600000));
        else if (auto seconds = optionValue(arguments, i, "--timeout"))
            options.timeLimitSeconds = static_cast<double>(integerValue("--timeout", *seconds, 1, 3600));
        else if (argument == "--child-describe")
            options.childDescribe = true;
        else if (auto group = optionValue(arguments, i, "--child-group"))
        {
            // The child mode dereferences the group it finds under this name without a test, so an
            // unknown name has to be refused here.
            if (!findGroup(*group))
                throw UsageError("--child-group: no group '" + *group + "'");
            options.childGroup = *group;
        }
        else
            throw UsageError("validate: unknown option '" + argument + "'");
    }

    // Help needs neither a command nor a module, so it returns before the operands are judged. A
    // bad option still throws first, because the loop has already run.
    if (options.help)
        return options;
    if (operands.empty() || operands[0] != "validate")
        throw UsageError("missing command");
    // At most two operands are accepted: the command itself and MODULE. The third is the one named
    // in the message.
    if (operands.size() > 2)
        throw UsageError("validate: unexpected argument '" + operands[2] + "'");
    // --list alone may leave the module out. The child modes get no exception, since they load the
    // module too.
    if (operands.size() == 2)
        options.module = operands[1];
    else if (!options.list)
        throw UsageError("validate: missing MODULE");
    return options;
}

// A GROUP/CHECK name selects its group as well: "objects/x" makes "objects" run, and
// checksSelectedIn then says which of its results are wanted.
bool ValidateOptions::runsGroup(const std::string& group) const
{
    if (only.empty())
        return true;
    return std::any_of(only.begin(), only.end(),
                       [&](const std::string& name) { return name.substr(0, name.find('/')) == group; });
}

// An empty answer means no restriction, and it is also what a group that was not named gets, so
// ask runsGroup first.
std::vector<std::string> ValidateOptions::checksSelectedIn(const std::string& group) const
{
    std::vector<std::string> checks;
    for (const std::string& name : only)
    {
        const size_t slash = name.find('/');
        if (name.substr(0, slash) != group)
            continue;
        // A bare group name beats single checks in whatever order they were given: "objects/x"
        // followed by "objects" discards the x already collected and selects the whole group.
        if (slash == std::string::npos)
            return {}; // the whole group
        checks.push_back(name.substr(slash + 1));
    }
    return checks;
}

// The defaults are put in from ValidateDefaults, so changing a value there changes the help too. A
// new option needs its text added here by hand, and a place in valueOptions if it takes a value.
std::string validateHelpText()
{
    return "Usage: module-host validate MODULE [--class ID [--subtype N]] [--level 1..3]\n"
           "                            [--only GROUP[/CHECK]...] [--junit FILE] [--seed N]\n"
           "                            [--seed-file FILE] [--call-budget MS] [--timeout S]\n"
           "                            [--trace[=full]] [--memcheck]\n"
           "       module-host validate --list\n"
           "\n"
           "Check that a module library keeps the rules every module on this interface\n"
           "must keep. Each group of checks runs in a child process of its own with a\n"
           "time limit: a crash, hang, abort or escaped exception fails the group and\n"
           "names the last call made into the module.\n"
           "\n"
           "With --class, the library, its factory and the class's objects are checked\n"
           "(sub-type " + std::to_string(ValidateDefaults::subType) + " unless --subtype says otherwise). Without it, every class the\n"
           "module describes (module-host info lists them) is checked in turn, and the\n"
           "summary names each; a module that describes none has only its library and\n"
           "factory checked.\n"
           "\n"
           "  --level N     1 only what the interface requires; 2 also what every\n"
           "                careful host assumes; 3 strict, with every byte of\n"
           "                every near miss, more rounds and more random traffic\n"
           "                (default " + std::to_string(ValidateDefaults::level) + ")\n"
           "  --only GROUP  run only these groups (names, or a comma-separated list);\n"
           "                GROUP/CHECK reports only that check of the group\n"
           "  --list        show the groups and their checks with levels, and exit\n"
           "  --junit FILE  also write the results as a JUnit XML report\n"
           "  --seed N      the seed of the random traffic (shown in every run)\n"
           "  --seed-file FILE  run the seed kept in FILE first; a failing seed is kept there\n"
           "  --call-budget MS  the time one call into the module may take (default " +
           std::to_string(ValidateDefaults::callBudgetMilliseconds) + ";\n"
           "                level 1: " + std::to_string(ValidateDefaults::callBudgetLevel1Milliseconds) + ")\n"
           "  --timeout S   the time limit of one group in seconds (default " +
           std::to_string(ValidateDefaults::groupSeconds) + ", level 3: " +
           std::to_string(ValidateDefaults::groupSecondsLevel3) + ")\n"
           "  --trace       show every call into the module with its answer, and every\n"
           "                call the module makes into the host, on standard error\n"
           "  --trace=full  the same, with every byte of every value\n"
           "  --memcheck    run each group's process under valgrind (where it is\n"
           "                installed): a read of freed memory or past a buffer fails\n"
           "                with valgrind's first report; some 20 times slower\n"
           "\n"
           "Exit status: 0 when every check passed, 1 when any failed, 2 on wrong\n"
           "arguments.\n";
}
} // namespace module_host::validate
