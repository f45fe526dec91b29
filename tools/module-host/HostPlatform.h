#pragma once

// What the host needs from the operating system, behind one seam: the console
// and files (the library loader is the host kit's). system/posix/HostPlatform.cpp serves Linux,
// system/windows/HostPlatform.cpp serves Windows; CMake picks one.
// Every text here is UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace module_host::system
{
// The program's arguments as UTF-8, argv[0] included.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Standard input delivers bytes unchanged; the console shows UTF-8.
void prepareStandardStreams();
// Whether standard input is a terminal a person types at.
bool standardInputIsTerminal();
// The keys that end typed input on this system's terminals.
const char* endOfInputKeys();
// One line typed at the terminal on standard input, without its line end;
// nothing at end of input.
std::optional<std::string> readTerminalLine();

// Files: system/posix/FileDiagnosis.cpp, system/windows/FileDiagnosis.cpp.
// Why a save of so many bytes to this file cannot succeed, as far as can be
// seen from outside (a loop of links, a name too long, a read-only file
// system, no space, no permission); empty when nothing visible speaks
// against it.
std::string whySaveFails(const std::string& utf8Path, uint64_t bytes);
// The bytes of memory this process may still take, where the system tells;
// nothing when it sets no bound.
std::optional<uint64_t> memoryLeft();
// Whether a save in text mode writes each LF as CR LF.
bool textModeWritesCrLf();
} // namespace module_host::system
