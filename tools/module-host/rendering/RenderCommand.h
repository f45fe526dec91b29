#pragma once

// module-host render: creates a composited drawing object, places it at a
// size, runs steps on it (pin values, pointer events) and writes what it
// draws as a PNG picture.
//
//   module-host render MODULE --class ID [--subtype N] --size WxH [STEP...] -o FILE.png [--trace]

#include <string>
#include <vector>

namespace module_host::render
{
// Whether the command line names the render command.
bool isRenderCommand(const std::vector<std::string>& arguments);

// Runs it; answers the exit status (0 done, 1 failed, 2 wrong arguments).
int runRenderCommand(const std::vector<std::string>& arguments);
} // namespace module_host::render
