#pragma once

// module-host show: a windowed drawing object in a real top-level window
// (Windows only).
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
