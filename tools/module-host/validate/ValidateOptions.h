#pragma once

// The command line of `module-host validate`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace module_host::validate
{
// What validate does when the command line does not say: the one statement of
// these values, which the options, the help and the group runner read.
struct ValidateDefaults
{
    static constexpr int32_t subType = 2;
    static constexpr int level = 2;
    // The time one call into the module may take: at level 1, and above.
    static constexpr int callBudgetLevel1Milliseconds = 5000;
    static constexpr int callBudgetMilliseconds = 1000;
    // The time limit of one group: below level 3, and at level 3.
    static constexpr int groupSeconds = 20;
    static constexpr int groupSecondsLevel3 = 60;
};

struct ValidateOptions
{
    std::string module;                    // as given
    std::optional<std::u16string> classId; // --class
    std::string classIdUtf8;
    int32_t subType = ValidateDefaults::subType; // --subtype
    int level = ValidateDefaults::level;         // --level 1..3
    std::vector<std::string> only;         // --only GROUP... or GROUP/CHECK...
    bool list = false;                     // --list
    bool help = false;                     // --help
    std::optional<std::string> junit;      // --junit FILE
    uint32_t seed = 0;                     // --seed N (chosen at random when absent)
    bool seedGiven = false;
    bool trace = false;                    // --trace
    bool traceFull = false;                // --trace=full: every byte of every value
    std::optional<std::string> seedFile;   // --seed-file FILE: a failing seed kept, re-run first
    int callBudgetMilliseconds = 0;        // --call-budget MS: one call's time (0: by level)
    double timeLimitSeconds = 0;           // --timeout S (0: by level)
    std::optional<std::string> childGroup; // --child-group G: run one group, report on standard output
    bool childDescribe = false;            // --child-describe: list the classes the module describes
    bool memcheck = false;                 // --memcheck: each group's child under a memory checker

    // Whether the group runs at all, and the checks of it asked for (none: all).
    bool runsGroup(const std::string& group) const;
    std::vector<std::string> checksSelectedIn(const std::string& group) const;
    // The time one call into the module may take.
    // Under a memory checker every call runs some twenty times slower.
    int callBudget() const
    {
        const int budget = callBudgetMilliseconds > 0 ? callBudgetMilliseconds
                           : level >= 2               ? ValidateDefaults::callBudgetMilliseconds
                                                      : ValidateDefaults::callBudgetLevel1Milliseconds;
        return memcheck && callBudgetMilliseconds <= 0 ? budget * 30 : budget;
    }
    // The time limit of one group, in seconds.
    double groupTimeLimitSeconds() const
    {
        return timeLimitSeconds > 0 ? timeLimitSeconds
               : level >= 3        ? ValidateDefaults::groupSecondsLevel3
                                   : ValidateDefaults::groupSeconds;
    }

    // Throws UsageError. arguments[0] is the program.
    static ValidateOptions parse(const std::vector<std::string>& arguments);
};

// Whether the command line asks for the validate command.
bool isValidateCommand(const std::vector<std::string>& arguments);

std::string validateHelpText();
} // namespace module_host::validate
