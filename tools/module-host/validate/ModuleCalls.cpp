/*
 * Reports each call into the module to the parent process and the trace, and keeps the stack of
 * calls that are open. The gate calls before ahead of the module and after once it has returned;
 * nested calls push onto the same stack, so the text sent to the parent spells out the whole
 * chain. Failures and messages are filed under that chain too. Once an exception has escaped,
 * before refuses every further call.
 */
#include "ModuleCalls.h"

#include "CheckResult.h"
#include "HostKit.h"
#include <mpsdk/host/PinWireForm.h>

namespace module_host::validate
{
bool ModuleCalls::before(const std::string& what)
{
    if (stopped)
        return false; // an exception escaped: the group is unwinding, the module is not called again
    if (open.empty())
    {
        ++outermostCalls;
        lastOutermost = what;
    }
    // Pushed before the message is built, so that chain() already includes this call.
    open.push_back(what);
    ChildMessage message;
    message.kind = ChildMessage::Kind::Call;
    message.text = chain();
    parent.send(message.encode());
    return true;
}

void ModuleCalls::after(const std::string& what, mpsdk::host::Answer kind, int32_t answer)
{
    // Runs before the pop, so the observer still gets the name of the call that has just returned.
    if (observer)
        observer->afterCall(chain());
    open.pop_back();
    ChildMessage returned;
    returned.kind = ChildMessage::Kind::Return;
    parent.send(returned.encode());
    if (!open.empty())
    {
        // Back in the enclosing call: it is the one running now.
        ChildMessage message;
        message.kind = ChildMessage::Kind::Call;
        message.text = chain();
        parent.send(message.encode());
    }
    switch (kind)
    {
    case mpsdk::host::Answer::Code:
        trace.line("call: " + what + " -> " + resultText(answer));
        break;
    case mpsdk::host::Answer::Count:
        trace.line("call: " + what + " -> " + std::to_string(answer));
        break;
    case mpsdk::host::Answer::Nothing:
        trace.line("call: " + what);
        break;
    }
}

void ModuleCalls::escaped(const std::string&, const std::string& what)
{
    // Set before the throw, so that releases attempted during unwinding are already turned away by
    // before.
    stopped = true;
    throw EscapedException(chain(), what);
}

void ModuleCalls::lent(const void* data, size_t count)
{
    if (count == 0)
        return;
    ChildMessage message;
    message.kind = ChildMessage::Kind::Lent;
    // Number and name of the last outermost call, which may have returned by now; open could be
    // empty here.
    message.number = outermostCalls;
    message.address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
    message.count = count;
    message.text = lastOutermost;
    parent.send(message.encode());
}

void ModuleCalls::contained(const std::string&, const std::string& text)
{
    // Files the failure under the full chain rather than the single call name passed in, which is
    // why that parameter is unnamed.
    failures.push_back({chain(), text});
    trace.line("module: contained a failure in " + failures.back().call + ": " +
               quotedText(failures.back().text));
}

void ModuleCalls::messageLeft(const std::string&, const std::string& text)
{
    messages.push_back({chain(), text});
    trace.line("module: message in " + messages.back().call + ": " + quotedText(messages.back().text));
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
