#pragma once

// The names a library file exports, read from the file itself: the defined,
// visible symbols of an ELF file's dynamic symbol table, or the named
// exports of a PE file (a Windows DLL). Portable code: it reads bytes only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace module_host::validate
{
// Nothing when the file is neither format or cannot be read.
std::optional<std::vector<std::string>> exportedNames(const std::string& fullPath);

// The same, read from the file's bytes. Nothing as well when the tables do
// not fit in the bytes (a truncated or broken file) or their names would
// take more than mostNameBytes: whatever the bytes, the reader takes time
// and memory in proportion to them, plus at most that much for the names.
std::optional<std::vector<std::string>> exportedNamesOf(const std::string& content);
inline constexpr size_t mostNameBytes = size_t{64} << 20;
} // namespace module_host::validate
