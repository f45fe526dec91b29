#include "ModuleCalls.h"

#include "CheckResult.h"
#include "HostKit.h"
#include <mpsdk/host/PinWireForm.h>

namespace module_host::validate
{
void ModuleCalls::enter(const std::string& what)
{
    if (open.empty())
    {
        ++outermostCalls;
        lastOutermost = what;
    }
    open.push_back(what);
    ChildMessage message;
    message.kind = ChildMessage::Kind::Call;
    message.text = chain();
    parent.send(message.encode());
}

void ModuleCalls::leave()
{
    open.pop_back();
    ChildMessage returned;
    returned.kind = ChildMessage::Kind::Return;
    parent.send(returned.encode());
    if (open.empty())
        return;
    // Back in the enclosing call: it is the one running now.
    ChildMessage message;
    message.kind = ChildMessage::Kind::Call;
    message.text = chain();
    parent.send(message.encode());
}

void ModuleCalls::lent(const void* data, size_t count)
{
    if (count == 0)
        return;
    ChildMessage message;
    message.kind = ChildMessage::Kind::Lent;
    message.number = outermostCalls;
    message.address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
    message.count = count;
    message.text = lastOutermost;
    parent.send(message.encode());
}

void ModuleCalls::watch(const ModuleDiagnosticsReader* watched)
{
    diagnostics = watched;
    failuresSeen = watched ? watched->failureCount() : 0;
    messagesSeen = watched ? watched->messageCount() : 0;
}

void ModuleCalls::noteContainedFailure()
{
    if (!diagnostics)
        return;
    const int32_t left = diagnostics->messageCount();
    if (left != messagesSeen)
    {
        for (const std::string& text : diagnostics->messagesFrom(messagesSeen))
        {
            messages.push_back({chain(), text});
            trace.line("module: message in " + chain() + ": " + quotedText(text));
        }
        messagesSeen = left;
    }
    const int32_t failures = diagnostics->failureCount();
    if (failures == failuresSeen)
        return;
    failuresSeen = failures;
    contained.push_back({chain(), diagnostics->lastFailure()});
    trace.line("module: contained a failure in " + contained.back().call + ": " +
               quotedText(contained.back().text));
}

std::string ModuleCalls::chain() const
{
    std::string text;
    for (const std::string& call : open)
    {
        if (!text.empty())
            text += " > ";
        text += call;
    }
    return text;
}
} // namespace module_host::validate
