/*
 * Converts between UTF-8 and UTF-16 by calling the Win32 converter twice, first without a buffer
 * to measure the result, then to fill a string of that size.
 */
#include "SystemWide.h"

#include <windows.h>

namespace module_host::system
{
std::wstring toSystemWide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    // An explicit length keeps the terminator out of the count.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    return wide;
}

std::string fromSystemWide(const wchar_t* wide, int units)
{
    if (units <= 0)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}
} // namespace module_host::system
