#pragma once

// One check's outcome, and the line form in which a group's child process
// reports checks, calls and outcomes to the parent.

#include <optional>
#include <string>
#include <string_view>

namespace module_host::validate
{
enum class CheckStatus
{
    Pass,
    Fail,
    Skip,
    Warn, // a finding that does not fail the run
};

const char* statusWord(CheckStatus status); // "PASS", "FAIL", "SKIP", "WARN"

struct CheckResult
{
    std::string group;
    std::string check;
    CheckStatus status = CheckStatus::Pass;
    std::string detail; // why it failed or was skipped: expected and actual values; a note for a pass
};

// What a child process sends its parent, one message a line.
struct ChildMessage
{
    enum class Kind
    {
        Call,       // the call now made into the module (text)
        Return,     // the innermost call into the module returned
        CheckBegin, // a check starts (check)
        Result,     // a check's outcome (status, check, text)
        Done,       // the group ran to its end
    };
    Kind kind = Kind::Done;
    CheckStatus status = CheckStatus::Pass;
    std::string check;
    std::string text;

    std::string encode() const; // without the line end
    static std::optional<ChildMessage> decode(std::string_view line);
};
} // namespace module_host::validate
