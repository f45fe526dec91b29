/*
 * Creates one module object, attaches it to the host object and gives it back once, tracing
 * references and dialogs left over. The destructor calls finish() too, so a constructed session is
 * also closed when an exception ends the command.
 */
#include "HostSession.h"

namespace module_host
{
HostSession::HostSession(const CommandLine& line, FileChooser& chooser, std::ostream& diagnostics)
    : trace(diagnostics, line.trace),
      recorder(trace),
      resources(line.resources),
      library(line.module),
      factory(library.factoryEntry()),
      host(recorder, chooser, resources, trace)
{
    gui.emplace(factory.create(line.classId.c_str(), line.classSubType, host.asUnknown()));
    gui->attach(host.asUnknown());
}

HostSession::~HostSession()
{
    finish();
}

void HostSession::finish()
{
    // gui is empty after the first call, so a later one does nothing.
    if (!gui)
        return;
    const int32_t remaining = gui->releaseAll();
    gui.reset();
    if (remaining != 0)
        trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                   " references after the host gave back its own");
    for (const std::string& leak : host.unreleasedDialogs())
        trace.line("host: leak: " + leak);
}
} // namespace module_host
