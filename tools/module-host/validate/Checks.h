#pragma once

// How a group reports its checks from the child process: a Check collects
// the failures of one check and sends one outcome when it ends; the first
// failure is told with its expected and actual values.

#include <cstdint>
#include <string>
#include <vector>

#include "CheckResult.h"
#include "ModuleCalls.h"
#include "ParentChannel.h"

namespace module_host::validate
{
class GroupChecks
{
public:
    // The checks of group are reported up to level; when selected names
    // some, only those (the others still run: later checks build on them).
    GroupChecks(ParentChannel& parent, const ModuleCalls& calls, std::string group = {}, int level = 3,
                std::vector<std::string> selected = {})
        : parent(parent), calls(calls), group(std::move(group)), level(level), selected(std::move(selected))
    {
    }

    // name: a check of the group's table (its title is what is shown).
    void begin(const std::string& name);
    void report(CheckStatus status, const std::string& check, const std::string& detail);
    // The title of a check of this group by its short name.
    std::string titleOf(const std::string& name) const;
    // Whether the check of this name is reported at this level and selection.
    bool reported(const std::string& name) const;
    // Ends a check: reported, skipped as dependent on a failed identity or
    // counting check, or not reported at all.
    void finish(const std::string& name, CheckStatus status, const std::string& detail);
    // The check now running, for a crash or an escaped exception to name.
    const std::string& current() const { return running; }
    bool stopped() const { return calls.stoppedByException(); }
    int checkLevel() const { return level; }
    // The failures the module contained so far in the group.
    size_t containedFailureCount() const { return calls.containedFailures().size(); }
    // "the module contained a failure in onPinUpdate(0, 0): "odd text length"
    // (and 2 more)" for the failures from the first-th on; empty for none.
    std::string containedFailuresSince(size_t first) const;
    // Whether a failure from the first-th on was contained in a call to a
    // pin (receivePinValue, onPinUpdate, or a call made inside one): the
    // module's own code threw there, as the framework's bases raise nothing
    // on a correct module.
    bool containedInPinCallSince(size_t first) const;
    size_t developerMessageCount() const { return calls.developerMessages().size(); }
    // "the module's message in onPinUpdate(1, 0): "level above 100"" for the
    // messages from the first-th on (the last few); empty for none.
    std::string developerMessagesSince(size_t first) const;

private:
    ParentChannel& parent;
    const ModuleCalls& calls;
    std::string running;
    std::string group;
    int level;
    std::vector<std::string> selected;
    std::string rootFailure; // the title of the first identity or counting check that failed
};

class Check
{
public:
    Check(GroupChecks& group, std::string name);
    ~Check();
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

    // Records a failure; the first one is reported, with a count of the rest.
    void fail(const std::string& detail);
    // Records a failure when actual differs from expected; answers whether equal.
    bool expect(const std::string& what, int64_t actual, int64_t expected);
    bool expectResult(const std::string& what, int32_t actual, int32_t expected);
    bool expectTrue(const std::string& what, bool condition, const std::string& expected, const std::string& actual);

    // Ends the check as skipped, or passed with a warning, instead.
    void skip(const std::string& reason);
    void warn(const std::string& detail);
    // What a careful host can live with but a strict one cannot: a warning
    // below level 3, a failure at level 3.
    void strict(const std::string& detail);
    // A note shown with a pass.
    void note(const std::string& text) { passNote = text; }

    bool failed() const { return failures > 0; }
    // Sends the outcome now; the destructor does nothing more.
    void finish();

private:
    GroupChecks& group;
    std::string name;
    std::string firstFailure;
    std::string passNote;
    std::string skipReason;
    std::string warning;
    int failures = 0;
    bool finished = false;
    int exceptionsAtStart;
    size_t containedAtStart;
    size_t messagesAtStart;
};

// Whether the answer is one of the three result codes.
bool isResultCode(int32_t answer);
// A pointer as text: "null", or its address.
std::string pointerText(const void* pointer);
} // namespace module_host::validate
