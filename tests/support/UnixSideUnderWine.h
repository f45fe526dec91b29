#pragma once

// For Windows test programs run under Wine: what the Unix side shows of a
// file (its mode bits, whether it is a symbolic link), which no Windows call
// tells, found and changed by running Unix programs (stat, chmod, ln: Wine
// starts them from CreateProcessW like Windows programs). Everything answers
// nothing or false on Windows itself, and for paths these command lines
// cannot carry.

#if defined(_WIN32)

#include <windows.h>

#include <filesystem>
#include <cstdio>
#include <optional>
#include <string>

#include "support/TempFolder.h"

namespace testing_host
{
// The Unix path of a file under Wine; nothing on Windows itself, or for a
// path with a space or quote (Wine hands a Unix program its command line
// cut at spaces, quotes and all).
inline std::optional<std::string> unixPathUnderWine(const std::filesystem::path& path)
{
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel ? GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(found));
    if (!unixFileName)
        return std::nullopt;
    char* name = unixFileName(path.wstring().c_str());
    if (!name)
        return std::nullopt;
    std::string unixPath = name;
    HeapFree(GetProcessHeap(), 0, name);
    if (unixPath.find_first_of(" \t\"'") != std::string::npos)
        return std::nullopt;
    return unixPath;
}

// Starts a Unix program under Wine with its standard output going to a
// file; answers whether it started. Wine answers for the program at once
// (its process handle is signalled, its exit status is not the program's),
// and the program runs on: its effects are waited for (eventually).
inline bool startUnixProgram(const std::string& commandLine, HANDLE output = nullptr)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output ? output : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command(commandLine.begin(), commandLine.end());
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

// Whether check() comes true within ten seconds, asked every few
// milliseconds.
template <class Check>
bool eventually(Check check)
{
    const ULONGLONG start = GetTickCount64();
    while (!check())
    {
        if (GetTickCount64() - start > 10'000)
            return false;
        Sleep(5);
    }
    return true;
}

// What stat shows of a file (not following a symbolic link) in the given
// format: one line, or nothing when it could not be asked.
inline std::optional<std::string> unixStatUnderWine(const std::filesystem::path& path, const char* format)
{
    const std::optional<std::string> unixPath = unixPathUnderWine(path);
    if (!unixPath)
        return std::nullopt;
    const TempFolder scratch;
    const std::filesystem::path outputPath = scratch / "output";
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE output = CreateFileW(outputPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const bool started = startUnixProgram("/usr/bin/stat -c " + std::string(format) + " " + *unixPath, output);
    CloseHandle(output);
    std::string shown;
    if (!started || !eventually([&] {
            shown = readBytes(outputPath);
            return !shown.empty() && shown.back() == '\n';
        }))
        return std::nullopt;
    shown.pop_back();
    return shown;
}

// A file's Unix mode bits (the permission part) as Wine's Unix side shows
// them.
inline std::optional<unsigned> unixModeUnderWine(const std::filesystem::path& path)
{
    const std::optional<std::string> shown = unixStatUnderWine(path, "%a");
    if (!shown || shown->empty() || shown->find_first_not_of("01234567") != std::string::npos)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(*shown, nullptr, 8));
}

// Whether the Unix side shows the name as a symbolic link.
inline std::optional<bool> isUnixSymbolicLink(const std::filesystem::path& path)
{
    const std::optional<std::string> shown = unixStatUnderWine(path, "%F");
    if (!shown)
        return std::nullopt;
    return *shown == "symbolic link";
}

// Starts a Unix program on a file, such as chmod or ln: the file's Unix path
// is put where the command line holds "{}". Answers whether it started.
inline bool startUnixProgramOn(const std::string& commandLine, const std::filesystem::path& path)
{
    const std::optional<std::string> unixPath = unixPathUnderWine(path);
    const size_t slot = commandLine.find("{}");
    if (!unixPath || slot == std::string::npos)
        return false;
    return startUnixProgram(commandLine.substr(0, slot) + *unixPath + commandLine.substr(slot + 2));
}

// Sets a file's Unix mode bits; answers whether stat shows them within ten
// seconds.
inline bool setUnixModeUnderWine(const std::filesystem::path& path, unsigned mode)
{
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", mode);
    return startUnixProgramOn("/bin/chmod " + std::string(octal) + " {}", path) &&
           eventually([&] { return unixModeUnderWine(path) == mode; });
}

// Makes a Unix symbolic link with the given text; answers whether the Unix
// side shows it within ten seconds.
inline bool makeUnixSymbolicLinkUnderWine(const std::string& text, const std::filesystem::path& link)
{
    return text.find_first_of(" \t\"'") == std::string::npos && startUnixProgramOn("/bin/ln -s " + text + " {}", link) &&
           eventually([&] { return isUnixSymbolicLink(link) == true; });
}
// Removes a name with Unix rm, which leaves what a link leads to alone
// (std::filesystem under Wine does not stop at a Unix link); answers whether
// the name is gone within ten seconds.
inline bool removeUnixNameUnderWine(const std::filesystem::path& path)
{
    const auto gone = [&] {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(path.wstring().c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return true;
        FindClose(search);
        return false;
    };
    return startUnixProgramOn("/bin/rm -f {}", path) && eventually(gone);
}
} // namespace testing_host

#endif
