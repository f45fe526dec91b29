#pragma once

// The platform part of module-host show. On Windows
// (system/windows/ShowOnScreen.cpp) a windowed drawing object in a real
// top-level window: it opens the window, has the object open its child window
// inside it, runs the steps, and either takes a screenshot after the first
// paint or waits until the window is closed. On Linux with GTK 3 the
// workbench (workbench/gtk/ShowInWorkbench.cpp). Built without GTK
// (system/posix/ShowOnScreen.cpp) it throws HostError saying what it needs.

#include <ostream>

#include "DrawingCommandLine.h"

namespace module_host
{
// Prints each value the object sent ("pin 0 int 42") and, with --screenshot,
// "screenshot FILE: WxH pixels, N colours" on out. Answers the exit status;
// throws HostError at the first step that fails.
int showOnScreen(const DrawingCommandLine& line, std::ostream& out);
} // namespace module_host
