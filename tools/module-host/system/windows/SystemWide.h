#pragma once

// UTF-8 to and from the wide text of the Windows API (UTF-16 in wchar_t).

#include <string>

namespace module_host::system
{
std::wstring toSystemWide(const std::string& utf8);
std::string fromSystemWide(const wchar_t* wide, int units);
} // namespace module_host::system
