#pragma once

// module-host show: an object of the module in a real window. On Linux the
// workbench (workbench/gtk): any class, a composited drawing object drawn
// live, its pins in a panel, the trace in a pane, the desktop's dialogs; on
// Windows a windowed drawing object in a top-level window.
//
//   module-host show MODULE --class ID [--subtype N] [--size WxH] [STEP...] [--screenshot FILE.png] [--trace]

#include <string>
#include <vector>

namespace module_host::render
{
bool isShowCommand(const std::vector<std::string>& arguments);
// Answers the exit status (0 done, 1 failed, 2 wrong arguments).
int runShowCommand(const std::vector<std::string>& arguments);
} // namespace module_host::render
