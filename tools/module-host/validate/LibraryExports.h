#pragma once

// The names a library file exports, read from the file itself: the defined,
// visible symbols of an ELF file's dynamic symbol table, or the named
// exports of a PE file (a Windows DLL). Portable code: it reads bytes only.

#include <optional>
#include <string>
#include <vector>

namespace module_host::validate
{
// Nothing when the file is neither format or cannot be read.
std::optional<std::vector<std::string>> exportedNames(const std::string& fullPath);
} // namespace module_host::validate
