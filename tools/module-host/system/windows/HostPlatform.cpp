#include "HostPlatform.h"

#include "SystemWide.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace module_host::system
{
std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(fromSystemWide(wide[i], static_cast<int>(wcslen(wide[i]))));
    LocalFree(wide);
    return arguments;
}

void prepareStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

bool standardInputIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

const char* endOfInputKeys()
{
    return "Ctrl-Z and Enter";
}

std::optional<std::string> readTerminalLine()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line;
    wchar_t unit = 0;
    DWORD read = 0;
    while (ReadConsoleW(input, &unit, 1, &read, nullptr) && read == 1)
    {
        if (unit == L'\n')
            return fromSystemWide(line.data(), static_cast<int>(line.size()));
        if (unit == 0x1A && line.empty())
            return std::nullopt; // Ctrl-Z
        if (unit != L'\r')
            line.push_back(unit);
    }
    if (line.empty())
        return std::nullopt;
    return fromSystemWide(line.data(), static_cast<int>(line.size()));
}
} // namespace module_host::system
