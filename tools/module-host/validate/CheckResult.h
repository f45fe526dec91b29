#pragma once

// One check's outcome, and the line form in which a group's child process
// reports checks, calls and outcomes to the parent.

#include <cstddef>
#include <cstdint>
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
        Lent,       // the outermost call number (text) was lent count bytes at address, unreadable once it returned
        Fault,      // the child faults at address (sent from its crash handler, just before it ends)
        Stack,      // the host's thread has its stack of count bytes from address up; the address space is limited to number bytes more than the child had (0: no limit)
    };
    Kind kind = Kind::Done;
    CheckStatus status = CheckStatus::Pass;
    std::string check;
    std::string text;
    uint64_t number = 0;
    uint64_t address = 0;
    uint64_t count = 0;

    std::string encode() const; // without the line end
    static std::optional<ChildMessage> decode(std::string_view line);

    // The line of a Fault message at address, line end included, written
    // into line without allocating (a crash handler may call it); answers
    // its length. faultLineCapacity is always enough.
    static constexpr size_t faultLineCapacity = 32;
    static size_t faultLine(uint64_t address, char (&line)[faultLineCapacity]) noexcept;
};
} // namespace module_host::validate
