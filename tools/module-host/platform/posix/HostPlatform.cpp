#include "HostPlatform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace module_host::platform
{
LibraryHandle openLibrary(const std::string& fullPath, std::string& error)
{
    dlerror();
    void* handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* message = dlerror();
        error = message ? message : "the dynamic loader refused it";
    }
    return handle;
}

void* findExport(LibraryHandle library, const char* name)
{
    return dlsym(library, name);
}

void closeLibrary(LibraryHandle library)
{
    dlclose(library);
}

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
} // namespace module_host::platform
