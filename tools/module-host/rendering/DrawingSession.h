#pragma once

// What render and show run a drawing object in: the steps of the command
// line (those of --script first), the trace, the values the object sends,
// and the host kit's session with the object created and attached. Neither
// command answers a dialog: each one is cancelled.

#include <iostream>
#include <vector>

#include "DrawingCommandLine.h"
#include "HostKit.h"
#include "driving/StepRunner.h"
#include <mpsdk/host/ModuleSession.h>

namespace module_host
{
struct DrawingSession
{
    // Throws HostError at the first step that fails.
    explicit DrawingSession(const DrawingCommandLine& line)
        : steps(withScriptSteps(line.script, line.steps)),
          trace(std::cerr, line.trace),
          session({line.module, line.classId, line.subType, std::nullopt}, pins, dialogs, trace)
    {
    }

    std::vector<DriveStep> steps;
    Trace trace;
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    ModuleSession session;
};
} // namespace module_host
