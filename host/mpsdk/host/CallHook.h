#pragma once

// Every call the host kit makes into a module goes through one gate, named
// the same way in every host: "MP_GetFactory", "createInstance2(\"Me-Meter\", 2)",
// "receivePinValue(0, 0, 4 bytes)", "IMpUserInterface2B.release". A host may
// hook the gate to hear of each call before it is made and after it returned
// (module-host's trace, the validator's naming of a crash or a hang); without a
// hook the calls are simply made.
//
// Whatever the hook: an exception that leaves the module's code is contained
// at the gate (the hook's escaped decides what the host makes of it; without
// a hook it becomes HostError "an exception (TEXT) escaped from CALL"), and,
// when the gate watches the module's diagnostics, a failure the module
// contained during a call is told to the hook and kept as the gate's last.
//
//   mpsdk::host::Trace trace(std::cerr, true);
//   mpsdk::host::TracedCalls traced(trace);              // "call: NAME -> ANSWER" lines
//   mpsdk::host::ModuleLibrary library("./meter.so", &traced);

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include <mpsdk/host/HostError.h>

namespace mpsdk::host
{
class ModuleDiagnosticsReader;
class Trace;

// What a call answers.
enum class Answer
{
    Code,    // a result code (MpResultOk, ...)
    Count,   // a reference count (addRef, release)
    Nothing, // nothing (loading, unloading, notifyCompletion)
};

class CallHook
{
public:
    virtual ~CallHook() = default;
    // Before the call. False: the call is not made, and answers 0 (a host that
    // has stopped calling the module, as the validator after an escape).
    virtual bool before(const std::string& call) = 0;
    // The module contained a failure during the call, and says this of it.
    virtual void contained(const std::string& call, const std::string& text) = 0;
    // The module left its developer a message during the call
    // (gmpi::IMpModuleDiagnostics2); a hook that does not show them ignores it.
    virtual void messageLeft(const std::string& /*call*/, const std::string& /*text*/) {}
    // After the call returned, with its answer.
    virtual void after(const std::string& call, Answer kind, int32_t answer) = 0;
    // An exception left the module's code during the call; what names its
    // type and text ("std::exception: boom", "of an unknown type"). The hook
    // may throw what its host makes of it; when it returns, the gate throws
    // HostError.
    virtual void escaped(const std::string& call, const std::string& what) = 0;
};

// A hook that writes each call on the trace: "call: NAME -> ANSWER", and
// before it "module: contained a failure in NAME: \"TEXT\"" and "module:
// message in NAME: \"TEXT\"" for each message the module left its developer.
class TracedCalls final : public CallHook
{
public:
    explicit TracedCalls(Trace& callTrace) : trace(callTrace) {}
    bool before(const std::string&) override { return true; }
    void contained(const std::string& call, const std::string& text) override;
    void messageLeft(const std::string& call, const std::string& text) override;
    void after(const std::string& call, Answer kind, int32_t answer) override;
    void escaped(const std::string& call, const std::string& what) override;

private:
    Trace& trace;
};

// A failure the module contained, and the call it was contained in.
struct ContainedFailure
{
    std::string call;
    std::string text;
};

// One gate serves a module's library, factory and objects alike, so that the
// failures the module counts are told once, in the call they happened in.
class CallGate
{
public:
    CallGate() = default;
    explicit CallGate(CallHook* callHook) : hook(callHook) {}
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    CallHook* callHook() const { return hook; }
    // From now on, a failure the module contains during a call, and each
    // message it leaves its developer, is read from diagnostics (which must
    // outlive the watch); null stops watching.
    void watch(const ModuleDiagnosticsReader* diagnostics);
    const ModuleDiagnosticsReader* diagnostics() const { return watched; }
    // The failure contained during the last call through this gate, if any.
    const std::optional<ContainedFailure>& lastContained() const { return containedLast; }

    // A call answering a result code, a count, or nothing.
    template <class Call>
    int32_t code(const std::string& what, Call&& call)
    {
        return through(what, Answer::Code, call);
    }
    template <class Call>
    int32_t count(const std::string& what, Call&& call)
    {
        return through(what, Answer::Count, call);
    }
    template <class Call>
    void plain(const std::string& what, Call&& call)
    {
        auto body = [&] {
            call();
            return 0;
        };
        through(what, Answer::Nothing, body);
    }

    // "; the module says: \"TEXT\"" when the module contained a failure in the
    // last call, else empty: what a host adds to the message of a refusal.
    std::string moduleSays() const;

private:
    template <class Call>
    int32_t through(const std::string& what, Answer kind, Call& call)
    {
        if (hook && !hook->before(what))
            return 0;
        containedLast.reset();
        int32_t answer = 0;
        try
        {
            answer = static_cast<int32_t>(call());
        }
        catch (const std::exception& error)
        {
            escape(what, std::string("std::exception: ") + error.what());
        }
        catch (...)
        {
            escape(what, "of an unknown type");
        }
        noteContained(what);
        if (hook)
            hook->after(what, kind, answer);
        return answer;
    }

    void noteContained(const std::string& what);
    [[noreturn]] void escape(const std::string& what, const std::string& text);

    CallHook* hook = nullptr;
    const ModuleDiagnosticsReader* watched = nullptr;
    int32_t failuresSeen = 0;
    int32_t messagesSeen = 0;
    std::optional<ContainedFailure> containedLast;
};

} // namespace mpsdk::host
