/*
 * Loads DLLs from UTF-8 paths, looks up their exports and frees them; a failed load gives a null
 * handle and the system's reason as UTF-8 text.
 */
#include <mpsdk/host/LibraryLoader.h>

#include <mpsdk/host/Utf8Paths.h>

#include <windows.h>

namespace mpsdk::host::platform
{
namespace
{
std::string systemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the text and stores its address in buffer, which LocalFree must
    // release; inserts are ignored because no arguments are passed for them.
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = buffer ? utf8FromPath(std::filesystem::path(std::wstring(buffer, units))) : std::string();
    if (buffer)
        LocalFree(buffer);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}
} // namespace

LibraryHandle openLibrary(const std::string& fullPath, std::string& error)
{
    // No error boxes: a broken library is reported to the caller.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(pathFromUtf8(fullPath).c_str());
    // Read before SetErrorMode, which could overwrite the code LoadLibraryW left.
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
} // namespace mpsdk::host::platform
