#pragma once

// Every call the validator makes into the module goes through here, its own
// and those the host kit's library, factory and GUI objects make (this is
// the hook of their gate): it is named to the parent before it is made (so a
// crash or a hang names it), and with --trace it is shown with its answer. An
// exception that leaves the module is turned into EscapedException, which
// ends the group. Once the module's diagnostics are watched, a call during
// which the module contained a failure is noted with the failure's text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/CallHook.h>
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
using ContainedFailure = mpsdk::host::ContainedFailure;

// Looks at the process after each call into the module.
class CallObserver
{
public:
    virtual ~CallObserver() = default;
    virtual void afterCall(const std::string& call) = 0;
};

class ModuleCalls final : public mpsdk::host::CallHook
{
public:
    ModuleCalls(ParentChannel& parent, Trace& trace) : parent(parent), trace(trace) {}
    ModuleCalls(const ModuleCalls&) = delete;
    ModuleCalls& operator=(const ModuleCalls&) = delete;

    // The gate the host kit's objects take: every call through it reaches this hook.
    mpsdk::host::CallGate& gate() { return callGate; }

    // A call answering a result code.
    template <class Call>
    int32_t result(const std::string& what, Call&& call)
    {
        return callGate.code(what, call);
    }

    // A call answering a count (addRef, release).
    template <class Call>
    int32_t count(const std::string& what, Call&& call)
    {
        return callGate.count(what, call);
    }

    // A call answering nothing (loading, unloading, notifyCompletion).
    template <class Call>
    void plain(const std::string& what, Call&& call)
    {
        callGate.plain(what, call);
    }

    // From now on, each call after which the module's count of contained
    // failures has grown is noted; null stops watching.
    void watch(const ModuleDiagnosticsReader* diagnostics) { callGate.watch(diagnostics); }
    // The failures noted so far, in order.
    const std::vector<ContainedFailure>& containedFailures() const { return failures; }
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

    // The hook. Calls made while the module is calling the host (a
    // completion inside showDialog) are named with the calls around them.
    bool before(const std::string& call) override;
    void contained(const std::string& call, const std::string& text) override;
    void messageLeft(const std::string& call, const std::string& text) override;
    void after(const std::string& call, mpsdk::host::Answer kind, int32_t answer) override;
    [[noreturn]] void escaped(const std::string& call, const std::string& what) override;

private:
    std::string chain() const;

    ParentChannel& parent;
    Trace& trace;
    mpsdk::host::CallGate callGate{this};
    std::vector<std::string> open;
    uint64_t outermostCalls = 0;
    std::string lastOutermost; // the name of the outermost call running now, or of the last one
    bool stopped = false;
    CallObserver* observer = nullptr;
    std::vector<ContainedFailure> failures;
    std::vector<ContainedFailure> messages;
};
} // namespace module_host::validate
