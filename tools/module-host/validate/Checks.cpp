/*
 * Gathers what goes wrong during one check and sends the parent a single outcome for it. A Check
 * remembers at its start how many contained failures and developer messages the calls already
 * hold, collects failures and warnings while its body works, and adds at the end what has come in
 * since. GroupChecks then applies the level, the selection and the rule of the failed root before
 * it encodes the result. It carries the running title and the first root failure from one check to
 * the next, so a root must finish before the checks that build on it.
 */
#include "Checks.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "CheckCatalogue.h"
#include "HostKit.h"
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/ResultCodes.h>

namespace module_host::validate
{
// Sent for every check, also for one whose result will not be reported, so that a crash inside it
// can still be named.
void GroupChecks::begin(const std::string& name)
{
    running = titleOf(name);
    ChildMessage message;
    message.kind = ChildMessage::Kind::CheckBegin;
    message.check = running;
    parent.send(message.encode());
}

// A name that the table does not hold serves as its own title.
std::string GroupChecks::titleOf(const std::string& name) const
{
    const NamedCheck* entry = findCheck(group, name);
    return entry ? entry->title : name;
}

// Level comes before selection: a level 3 check selected by name stays unreported at level 2. The
// selection holds short names, not titles, and an empty one selects everything; a name outside the
// table has no level to fail.
bool GroupChecks::reported(const std::string& name) const
{
    const NamedCheck* entry = findCheck(group, name);
    if (entry && entry->level > level)
        return false;
    return selected.empty() || std::find(selected.begin(), selected.end(), name) != selected.end();
}

void GroupChecks::finish(const std::string& name, CheckStatus status, const std::string& detail)
{
    const NamedCheck* entry = findCheck(group, name);
    const std::string title = titleOf(name);
    // Only failures are turned into skips; a check that passes or warns after a broken root keeps
    // its own outcome.
    if (status == CheckStatus::Fail && !rootFailure.empty())
    {
        // One cause, one line: what fails after a broken identity or count
        // is that fault again.
        status = CheckStatus::Skip;
        if (reported(name))
            report(CheckStatus::Skip, title, "depends on \"" + rootFailure + "\", which failed");
        else
            running.clear();
        return;
    }
    // Recorded even when the root itself is not reported, so later failures still name their
    // cause. The branch above returns early, so the first failed root stays the recorded one.
    if (status == CheckStatus::Fail && entry && entry->root)
        rootFailure = title;
    if (reported(name))
        report(status, title, detail);
    else
        running.clear();
}

// Takes the title as shown and applies neither level nor selection. Clearing the running title
// marks that no check is open any more.
void GroupChecks::report(CheckStatus status, const std::string& check, const std::string& detail)
{
    ChildMessage message;
    message.kind = ChildMessage::Kind::Result;
    message.status = status;
    message.check = check;
    message.text = detail;
    parent.send(message.encode());
    running.clear();
}

// Quotes only the first failure and counts the rest: with 4 held and first at 1, it names the one
// at index 1 and adds "(and 2 more)".
std::string GroupChecks::containedFailuresSince(size_t first) const
{
    const std::vector<ContainedFailure>& all = calls.containedFailures();
    if (first >= all.size())
        return {};
    std::string text = "the module contained a failure in " + all[first].call + ": " + quotedText(all[first].text);
    if (all.size() - first > 1)
        text += " (and " + std::to_string(all.size() - first - 1) + " more)";
    return text;
}

bool GroupChecks::containedInPinCallSince(size_t first) const
{
    const std::vector<ContainedFailure>& all = calls.containedFailures();
    // The call's text is matched up to its opening parenthesis, so a longer method name with the
    // same beginning does not count.
    for (size_t i = first; i < all.size(); ++i)
        if (all[i].call.starts_with("receivePinValue(") || all[i].call.starts_with("onPinUpdate("))
            return true;
    return false;
}

std::string GroupChecks::developerMessagesSince(size_t first) const
{
    const std::vector<ContainedFailure>& all = calls.developerMessages();
    if (first >= all.size())
        return {};
    // The last ones tell most of what led to the failure.
    constexpr size_t shown = 3;
    // With 7 messages and first at 2, five are new, so from becomes 4: the text counts 2 earlier
    // messages and quotes those at 4, 5 and 6.
    const size_t from = all.size() - first > shown ? all.size() - shown : first;
    std::string text;
    if (from > first)
        text = std::to_string(from - first) + " earlier messages of the module, then ";
    for (size_t i = from; i < all.size(); ++i)
        text += (i > from ? ", " : "") + std::string("the module's message in ") + all[i].call + ": " +
                quotedText(all[i].text);
    return text;
}

// Both counts are taken before the check begins, so finish() can tell this check's failures and
// messages from earlier ones. The parameter has been moved from by then, hence this->name in the
// body.
Check::Check(GroupChecks& group, std::string name)
    : group(group), name(std::move(name)), exceptionsAtStart(std::uncaught_exceptions()),
      containedAtStart(group.containedFailureCount()), messagesAtStart(group.developerMessageCount())
{
    group.begin(this->name);
}

// Comparing with the count at the start, not with zero, lets a check made while another exception
// unwinds still finish. When the check is left unfinished, its title stays in current() for the
// runner to name.
Check::~Check()
{
    // Ended by an exception: the group's runner reports this check. (The
    // module's own exception is counted by its own runtime on some systems,
    // so the stop is also asked of the calls.)
    if (!finished && std::uncaught_exceptions() == exceptionsAtStart && !group.stopped())
        finish();
}

void Check::fail(const std::string& detail)
{
    if (failures++ == 0)
        firstFailure = detail;
}

// Does not end the check: the body goes on unless it acts on the answer, and further failures are
// only counted.
bool Check::expect(const std::string& what, int64_t actual, int64_t expected)
{
    if (actual == expected)
        return true;
    fail(what + ": expected " + std::to_string(expected) + ", actual " + std::to_string(actual));
    return false;
}

bool Check::expectResult(const std::string& what, int32_t actual, int32_t expected)
{
    if (actual == expected)
        return true;
    fail(what + ": expected " + resultText(expected) + ", actual " + resultText(actual));
    return false;
}

bool Check::expectTrue(const std::string& what, bool condition, const std::string& expected, const std::string& actual)
{
    if (condition)
        return true;
    fail(what + ": expected " + expected + ", actual " + actual);
    return false;
}

// Sends the outcome at once, so what the body records afterwards no longer reaches the report.
void Check::skip(const std::string& reason)
{
    skipReason = reason;
    finish();
}

// A later warning replaces an earlier one, whereas strict() below keeps the one already there.
void Check::warn(const std::string& detail)
{
    warning = detail;
}

void Check::strict(const std::string& detail)
{
    if (group.checkLevel() >= 3)
        fail(detail);
    else if (warning.empty())
        warning = detail;
}

// Failure outranks skip, skip outranks warning, and warning outranks pass. Only the first call has
// an effect, which lets skip() or the body end a check before the destructor runs.
void Check::finish()
{
    if (finished)
        return;
    finished = true;
    // A failure the module contained during the check is named with its
    // text: beside the check's own failure, or as a warning.
    // An exception from the module's own pin callback is a mistake from
    // level 2 on; below, and elsewhere, a contained failure warns.
    const std::string contained = group.containedFailuresSince(containedAtStart);
    const bool containedIsFailure =
        !contained.empty() && group.checkLevel() >= 2 && group.containedInPinCallSince(containedAtStart);
    // Counts like a failure of the check itself, so even a skipped check ends as failed. If the
    // check had already failed once, the count becomes 2 and the detail says "(and 1 more)".
    if (containedIsFailure)
        fail(contained);
    else if (!contained.empty() && failures == 0 && skipReason.empty())
        warning = warning.empty() ? contained : warning + "; " + contained;
    if (failures > 0)
    {
        std::string detail = firstFailure;
        if (failures > 1)
            detail += " (and " + std::to_string(failures - 1) + " more)";
        // When the contained failure is itself the first failure, the detail already holds its
        // text, and this test keeps it from appearing twice.
        if (!contained.empty() && detail.find(contained) == std::string::npos)
            detail += "; " + contained;
        // What the module told its developer meanwhile, beside the failure.
        const std::string messages = group.developerMessagesSince(messagesAtStart);
        if (!messages.empty())
            detail += "; " + messages;
        group.finish(name, CheckStatus::Fail, detail);
    }
    else if (!skipReason.empty())
        group.finish(name, CheckStatus::Skip, skipReason);
    else if (!warning.empty())
        group.finish(name, CheckStatus::Warn, warning);
    else
        group.finish(name, CheckStatus::Pass, passNote);
}

bool isResultCode(int32_t answer)
{
    return answer == gmpi::MpResultOk || answer == gmpi::MpResultFail || answer == gmpi::MpResultUnsupported;
}

std::string pointerText(const void* pointer)
{
    // Null is handled here because the text that %p gives for it differs between C libraries.
    if (!pointer)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}
} // namespace module_host::validate
