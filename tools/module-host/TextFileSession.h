#pragma once

// The session of the textfile commands (open, load, save): the command
// line's module and class, its trace, and the pins named as textfile names
// them when the class is textfile's.

#include <ostream>

#include "CommandLine.h"
#include "HostKit.h"
#include <mpsdk/host/ModuleSession.h>

namespace module_host
{
class TextFileSession
{
public:
    // Throws HostError at the first step that fails.
    TextFileSession(const CommandLine& line, DialogAnswers& chooser, std::ostream& diagnostics);

    GuiObject& object() { return session.object(); }
    const PinRecorder& pins() const { return recorder; }
    void finish() { session.finish(); }

private:
    Trace trace;
    PinRecorder recorder;
    ModuleSession session;
};
} // namespace module_host
