#pragma once

// One argument of a command line written so that the C runtime's parser of
// the started program reads it back unchanged: quoted when it holds a space,
// a tab, a line end or a quote, with the backslashes before a quote (and
// before the closing one) doubled. Used by module-host to start its children
// and by its tests to start module-host.

#include <string>

namespace module_host::system
{
inline std::wstring quotedArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t unit : argument)
    {
        if (unit == L'\\')
        {
            ++backslashes;
            continue;
        }
        out.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += unit;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}
} // namespace module_host::system
