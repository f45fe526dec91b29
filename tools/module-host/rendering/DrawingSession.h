#pragma once

// What render and show run a drawing object in: the steps of the command
// line (those of --script first), the trace, the values the object sends,
// and the host kit's session with the object created and attached. A
// dialog is cancelled unless the command answers it (show on Windows).

#include <iostream>
#include <optional>
#include <vector>

#include "DescribedPins.h"
#include "DrawingCommandLine.h"
#include "HostKit.h"
#include "driving/StepRunner.h"
#include <mpsdk/host/ModuleSession.h>

namespace module_host
{
struct DrawingSession
{
    // Throws HostError at the first step that fails.
    explicit DrawingSession(const DrawingCommandLine& line) : DrawingSession(line, nullptr) {}
    // With answers for the object's dialogs (show's, on Windows); without,
    // each one is cancelled. With a trace sink, the trace goes there whole
    // (show's pane on Windows) instead of to standard error with --trace.
    DrawingSession(const DrawingCommandLine& line, DialogAnswers* answers, std::ostream* traceSink = nullptr)
        : steps(withScriptSteps(line.script, line.steps)),
          trace(traceSink ? *traceSink : std::cerr, traceSink || line.trace),
          described(describeInto(pins, line.module, line.classId, line.subType)),
          session({line.module, line.classId, line.subType, std::nullopt}, pins, answers ? *answers : dialogs, trace)
    {
    }

    std::vector<DriveStep> steps;
    Trace trace;
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    // The class as its module describes it (its pins declared in pins); none
    // when it describes nothing.
    std::optional<DescribedClass> described;
    ModuleSession session;
};
} // namespace module_host
