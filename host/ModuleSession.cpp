#include <mpsdk/host/ModuleSession.h>

namespace mpsdk::host
{
ModuleSession::ModuleSession(const SessionSettings& settings, PinRecorder& pins, DialogAnswers& dialogs,
                             Trace& callTrace, CallHook* hook)
    : trace(callTrace),
      traced(callTrace),
      gate(hook ? hook : callTrace.on() ? &traced : nullptr),
      resources(settings.resources),
      library(settings.module, &gate),
      factory(library.factoryEntry(), &gate),
      host(pins, dialogs, resources, callTrace)
{
    gui.emplace(factory.create(settings.classId.c_str(), settings.subType, host.asUnknown()), &gate);
    gui->attach(host.asUnknown());
}

ModuleSession::~ModuleSession()
{
    finish();
}

void ModuleSession::finish()
{
    if (!gui)
        return;
    // The dialogs are checked after this, once the object has had its chance to release them.
    const int32_t remaining = gui->releaseAll();
    gui.reset();
    if (remaining != 0)
        trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                   " references after the host gave back its own");
    for (const std::string& leak : host.unreleasedDialogs())
        trace.line("host: leak: " + leak);
}
} // namespace mpsdk::host
