#include "HostPlatform.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace module_host::system
{
std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void prepareStandardStreams()
{
}

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

const char* endOfInputKeys()
{
    return "Ctrl-D";
}

std::optional<std::string> readTerminalLine()
{
    // A terminal's end of input (Ctrl-D) is not lasting: after the text of a
    // save was typed, the terminal can still answer the prompt.
    std::cin.clear();
    std::clearerr(stdin);
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
} // namespace module_host::system
