#include "Checks.h"

#include <cstdio>
#include <exception>

#include "HostKit.h"
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/ResultCodes.h>

namespace module_host::validate
{
void GroupChecks::begin(const std::string& check)
{
    running = check;
    ChildMessage message;
    message.kind = ChildMessage::Kind::CheckBegin;
    message.check = check;
    parent.send(message.encode());
}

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

Check::Check(GroupChecks& group, std::string name)
    : group(group), name(std::move(name)), exceptionsAtStart(std::uncaught_exceptions()),
      containedAtStart(group.containedFailureCount())
{
    group.begin(this->name);
}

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

void Check::skip(const std::string& reason)
{
    skipReason = reason;
    finish();
}

void Check::warn(const std::string& detail)
{
    warning = detail;
}

void Check::finish()
{
    if (finished)
        return;
    finished = true;
    // A failure the module contained during the check is named with its
    // text: beside the check's own failure, or as a warning.
    const std::string contained = group.containedFailuresSince(containedAtStart);
    if (!contained.empty() && failures == 0 && skipReason.empty())
        warning = warning.empty() ? contained : warning + "; " + contained;
    if (failures > 0)
    {
        std::string detail = firstFailure;
        if (failures > 1)
            detail += " (and " + std::to_string(failures - 1) + " more)";
        if (!contained.empty())
            detail += "; " + contained;
        group.report(CheckStatus::Fail, name, detail);
    }
    else if (!skipReason.empty())
        group.report(CheckStatus::Skip, name, skipReason);
    else if (!warning.empty())
        group.report(CheckStatus::Warn, name, warning);
    else
        group.report(CheckStatus::Pass, name, passNote);
}

bool isResultCode(int32_t answer)
{
    return answer == gmpi::MpResultOk || answer == gmpi::MpResultFail || answer == gmpi::MpResultUnsupported;
}

std::string pointerText(const void* pointer)
{
    if (!pointer)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}
} // namespace module_host::validate
