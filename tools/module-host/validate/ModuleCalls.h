#pragma once

// Every call the validator makes into the module goes through here: it is
// named to the parent before it is made (so a crash or a hang names it), and
// with --trace it is shown with its answer. An exception that leaves the
// module is turned into EscapedException, which ends the group. Once the
// module's diagnostics are watched, a call during which the module contained
// a failure is noted with the failure's text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include "ParentChannel.h"
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/Trace.h>

namespace module_host::validate
{
class EscapedException : public std::runtime_error
{
public:
    EscapedException(const std::string& call, const std::string& what)
        : std::runtime_error("an exception (" + what + ") escaped from " + call)
    {
    }
};

// A failure the module contained (and answered for) during a call.
struct ContainedFailure
{
    std::string call;
    std::string text;
};

// Looks at the process after each call into the module.
class CallObserver
{
public:
    virtual ~CallObserver() = default;
    virtual void afterCall(const std::string& call) = 0;
};

class ModuleCalls
{
public:
    ModuleCalls(ParentChannel& parent, Trace& trace) : parent(parent), trace(trace) {}

    // A call answering a result code.
    template <class Call>
    int32_t result(const std::string& what, Call&& call)
    {
        const int32_t answer = guarded(what, call);
        trace.line("call: " + what + " -> " + resultText(answer));
        return answer;
    }

    // A call answering a count (addRef, release).
    template <class Call>
    int32_t count(const std::string& what, Call&& call)
    {
        const int32_t answer = guarded(what, call);
        trace.line("call: " + what + " -> " + std::to_string(answer));
        return answer;
    }

    // A call answering nothing (loading, unloading, notifyCompletion).
    template <class Call>
    void plain(const std::string& what, Call&& call)
    {
        auto body = [&] {
            call();
            return 0;
        };
        guarded(what, body);
        trace.line("call: " + what);
    }

    // From now on, each call after which the module's count of contained
    // failures has grown is noted; null stops watching.
    void watch(const ModuleDiagnosticsReader* diagnostics);
    // The failures noted so far, in order.
    const std::vector<ContainedFailure>& containedFailures() const { return contained; }
    // The messages the module left for its developer so far, each with the
    // call it left it in (gmpi::IMpModuleDiagnostics2), in order.
    const std::vector<ContainedFailure>& developerMessages() const { return messages; }

    Trace& tracer() { return trace; }
    // The calls into the module running now, outermost first ("onPinUpdate(1, 0) >
    // ICompletionCallback.notifyCompletion(0)"); empty between calls.
    std::string current() const { return chain(); }
    // The innermost call running now; empty between calls.
    std::string innermost() const { return open.empty() ? std::string() : open.back(); }
    // Counts the outermost calls: the number of the one running now, or of the last one.
    uint64_t outermostNumber() const { return outermostCalls; }
    void observe(CallObserver* watcher) { observer = watcher; }
    // Tells the parent that the last outermost call was lent count bytes at
    // data, unreadable from now on: a fault there is named as the use of
    // bytes lent to that call.
    void lent(const void* data, size_t count);
    // An exception escaped: the group is ending and calls nothing more.
    bool stoppedByException() const { return stopped; }

private:
    template <class Call>
    int32_t guarded(const std::string& what, Call& call)
    {
        if (stopped)
            return 0; // an exception escaped: the group is unwinding, the module is not called again
        enter(what);
        try
        {
            const int32_t answer = static_cast<int32_t>(call());
            noteContainedFailure();
            if (observer)
                observer->afterCall(chain());
            leave();
            return answer;
        }
        catch (const std::exception& error)
        {
            stopped = true;
            throw EscapedException(chain(), std::string("std::exception: ") + error.what());
        }
        catch (...)
        {
            stopped = true;
            throw EscapedException(chain(), "of an unknown type");
        }
    }

    // Calls made while the module is calling the host (a completion inside
    // showDialog) are named with the calls around them.
    void enter(const std::string& what);
    void leave();
    std::string chain() const;
    void noteContainedFailure();

    ParentChannel& parent;
    Trace& trace;
    std::vector<std::string> open;
    uint64_t outermostCalls = 0;
    std::string lastOutermost; // the name of the outermost call running now, or of the last one
    bool stopped = false;
    const ModuleDiagnosticsReader* diagnostics = nullptr;
    CallObserver* observer = nullptr;
    int32_t failuresSeen = 0;
    std::vector<ContainedFailure> contained;
    int32_t messagesSeen = 0;
    std::vector<ContainedFailure> messages;
};
} // namespace module_host::validate
