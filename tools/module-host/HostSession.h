#pragma once

// One run of the module as a host runs it: the library loaded, its factory,
// the host object, and one object of the chosen class with the host attached.
// Ending the session gives every reference back, reports in the trace what
// the module did not give back, and unloads the library last.

#include <optional>
#include <ostream>

#include "CommandLine.h"
#include "CommandLineHost.h"
#include "GuiObject.h"
#include "ModuleFactory.h"
#include "ModuleLibrary.h"
#include "PinRecorder.h"
#include "ResourceFolder.h"
#include "Trace.h"

namespace module_host
{
class FileChooser;

class HostSession
{
public:
    // Throws HostError at the first step that fails.
    HostSession(const CommandLine& line, FileChooser& chooser, std::ostream& diagnostics);
    ~HostSession();

    GuiObject& object() { return *gui; }
    const PinRecorder& pins() const { return recorder; }

    // Releases the object and checks that nothing the module was lent or
    // given is still held; idempotent.
    void finish();

private:
    Trace trace;
    PinRecorder recorder;
    ResourceFolder resources;
    ModuleLibrary library;
    ModuleFactory factory;
    CommandLineHost host;
    std::optional<GuiObject> gui;
};
} // namespace module_host
