#pragma once

// module-host drive: creates an object of any class, runs steps on its pins
// (send, update, expect, print) and answers its file dialogs as told.
//
//   module-host drive MODULE --class ID [--subtype N] [OPTION]... [STEP]...

#include <string>
#include <vector>

#include "rendering/DriveSteps.h"

namespace module_host::drive
{
// Whether the command line names the drive command.
bool isDriveCommand(const std::vector<std::string>& arguments);

// Runs it; answers the exit status (0 done, 1 failed or an expectation not
// met, 2 wrong arguments).
int runDriveCommand(const std::vector<std::string>& arguments);

// The steps given among the arguments (not those of a --script file), after
// every check of the command line runDriveCommand makes, nothing run or
// loaded. Throws UsageError as runDriveCommand reports it.
std::vector<DriveStep> checkedDriveSteps(const std::vector<std::string>& arguments);
} // namespace module_host::drive
