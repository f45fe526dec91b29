/*
 * Gives the host its Windows versions of library loading, argument reading and console input. Text
 * crosses the system boundary as UTF-16 and is converted by toSystemWide and fromSystemWide, so
 * callers handle only std::string. A failed load is turned into a readable message by
 * systemErrorText. The functions share no state of their own, but prepareStandardStreams changes
 * the mode of standard input and the console's output code page for the whole process.
 */
#include "HostPlatform.h"

#include "SystemWide.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace module_host::platform
{
namespace
{
std::string systemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so LocalFree must release it. IGNORE_INSERTS is needed because no values are passed
    // for placeholders in the message.
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = buffer ? fromSystemWide(buffer, static_cast<int>(units)) : std::string();
    if (buffer)
        LocalFree(buffer);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", ready to stand inside a longer line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}
} // namespace

LibraryHandle openLibrary(const std::string& fullPath, std::string& error)
{
    // No error boxes: a broken library is reported on the command line.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(toSystemWide(fullPath).c_str());
    // Read before SetErrorMode restores the old mode, since a later system call may overwrite the
    // code.
    const DWORD code = GetLastError();
    SetErrorMode(previousMode);
    if (!module)
        error = systemErrorText(code);
    return reinterpret_cast<LibraryHandle>(module);
}

void* findExport(LibraryHandle library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void closeLibrary(LibraryHandle library)
{
    FreeLibrary(reinterpret_cast<HMODULE>(library));
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    // Read again as UTF-16 because argv has passed through the process's code page, which can lose
    // characters. The result is one block, so a single LocalFree releases it.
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
    // Text mode would turn CR LF into LF and end the input at a 0x1A byte.
    _setmode(_fileno(stdin), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

bool standardInputIsTerminal()
{
    // The call succeeds only on a console handle, so a file or pipe answers false.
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
        // Ctrl-Z ends the input only at the start of a line; after other characters it is kept as
        // part of the text.
        if (unit == 0x1A && line.empty())
            return std::nullopt; // Ctrl-Z
        if (unit != L'\r')
            line.push_back(unit);
    }
    // Reading stopped without a newline: text already typed is still returned, and only an empty
    // line counts as end of input.
    if (line.empty())
        return std::nullopt;
    return fromSystemWide(line.data(), static_cast<int>(line.size()));
}
} // namespace module_host::platform
