#include <mpsdk/host/CallHook.h>

#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/Trace.h>

namespace mpsdk::host
{
void TracedCalls::contained(const std::string& call, const std::string& text)
{
    trace.line("module: contained a failure in " + call + ": " + quotedText(text));
}

void TracedCalls::messageLeft(const std::string& call, const std::string& text)
{
    trace.line("module: message in " + call + ": " + quotedText(text));
}

void TracedCalls::after(const std::string& call, Answer kind, int32_t answer)
{
    if (!trace.on())
        return;
    switch (kind)
    {
    case Answer::Code:
        trace.line("call: " + call + " -> " + resultText(answer));
        break;
    case Answer::Count:
        trace.line("call: " + call + " -> " + std::to_string(answer));
        break;
    case Answer::Nothing:
        trace.line("call: " + call);
        break;
    }
}

void TracedCalls::escaped(const std::string& call, const std::string& what)
{
    trace.line("module: an exception (" + what + ") escaped from " + call);
}

void CallGate::watch(const ModuleDiagnosticsReader* diagnostics)
{
    watched = diagnostics;
    failuresSeen = watched ? watched->failureCount() : 0;
    messagesSeen = watched ? watched->messageCount() : 0;
}

void CallGate::noteContained(const std::string& what)
{
    if (!watched)
        return;
    const int32_t messages = watched->messageCount();
    if (messages != messagesSeen)
    {
        const std::vector<std::string> texts = watched->messagesFrom(messagesSeen);
        const int64_t gone = int64_t{messages} - messagesSeen - static_cast<int64_t>(texts.size());
        messagesSeen = messages;
        if (hook && gone > 0)
            hook->messageLeft(what, "(" + std::to_string(gone) + " earlier messages left in this call are no longer kept)");
        for (const std::string& text : texts)
            if (hook)
                hook->messageLeft(what, text);
    }
    const int32_t failures = watched->failureCount();
    if (failures == failuresSeen)
        return;
    failuresSeen = failures;
    containedLast = ContainedFailure{what, watched->lastFailure()};
    if (hook)
        hook->contained(what, containedLast->text);
}

void CallGate::escape(const std::string& what, const std::string& text)
{
    if (hook)
        hook->escaped(what, text);
    throw HostError("an exception (" + text + ") escaped from " + what);
}

std::string CallGate::moduleSays() const
{
    return containedLast ? "; the module says: " + quotedText(containedLast->text) : std::string();
}
} // namespace mpsdk::host
