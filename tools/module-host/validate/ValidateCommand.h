#pragma once

// `module-host validate`: parses its command line, runs each chosen group in
// an isolated child, prints one line per check and the closing count, writes
// the JUnit report, and answers the exit status (0 all passed, 1 a check
// failed, 2 wrong arguments).

#include <string>
#include <vector>

namespace module_host::validate
{
int runValidateCommand(const std::vector<std::string>& arguments);
} // namespace module_host::validate
