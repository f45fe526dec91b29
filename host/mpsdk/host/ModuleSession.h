#pragma once

// One run of a module as a host runs it: the library loaded by path, its
// factory, the ready host object, and one GUI object of the chosen class,
// of either generation and any drawing base, with the host attached. Ending
// the session gives every reference back, reports in the trace what the
// module did not give back, and unloads the library last.
//
//   mpsdk::host::Trace trace(std::cerr, false);
//   mpsdk::host::PinRecorder pins(trace);
//   mpsdk::host::ScriptedDialogs dialogs;
//   try
//   {
//       mpsdk::host::ModuleSession session({"./my_module.so", u"Me-Word Count", 2, {}}, pins, dialogs, trace);
//       session.object().deliver(0, mpsdk::host::textWireForm(u"two words"));
//       // pins.lastValue(1) == mpsdk::host::intWireForm(2)
//   }
//   catch (const mpsdk::host::HostError& error)
//   {
//       std::cerr << error.what() << '\n'; // the step that failed, and what the module says of it
//   }
//
// With the trace on, every call into the module is traced ("call: NAME ->
// ANSWER"); a host may give a hook of its own instead (CallHook.h).

#include <cstdint>
#include <optional>
#include <string>

#include <mpsdk/host/CallHook.h>
#include <mpsdk/host/DialogAnswers.h>
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/HostObject.h>
#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/ResourceFolder.h>
#include <mpsdk/host/Trace.h>

namespace mpsdk::host
{
struct SessionSettings
{
    std::string module;                   // the library's path, UTF-8
    std::u16string classId;               // the class to create
    int32_t subType = 2;                  // its sub-type in the factory
    std::optional<std::string> resources; // the folder of "Text" resources, if any
};

class ModuleSession
{
public:
    // Throws HostError at the first step that fails. pins, dialogs, trace
    // (and hook, when given) must outlive the session.
    ModuleSession(const SessionSettings& settings, PinRecorder& pins, DialogAnswers& dialogs, Trace& trace,
                  CallHook* hook = nullptr);
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    GuiObject& object() { return *gui; }
    ModuleFactory& moduleFactory() { return factory; }
    HostObject& hostObject() { return host; }
    CallGate& calls() { return gate; }

    // Releases the object and checks that nothing the module was lent or
    // given is still held; idempotent.
    void finish();

private:
    Trace& trace;
    TracedCalls traced;
    CallGate gate;
    ResourceFolder resources;
    ModuleLibrary library;
    ModuleFactory factory;
    HostObject host;
    std::optional<GuiObject> gui;
};
} // namespace mpsdk::host
