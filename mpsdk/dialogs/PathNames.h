#pragma once

// Splitting a UTF-8 path into folder, file name and extension, on bytes.
//
// A backslash anywhere in the path makes the backslash the separator for the
// whole path; only a path without any backslash is split at slashes. So
// 'C:/a\b/c.txt' has the file name 'b/c.txt' and the folder 'C:/a'.
// Multi-byte UTF-8 sequences never contain these ASCII bytes, so byte-wise
// splitting never cuts a character.

#include <string>
#include <string_view>

// Everything after the last separator, or the whole path when it has none.
std::string fileNameOf(std::string_view path);

// Everything before the last separator (the separator dropped), or the whole
// path when it has none.
std::string folderOf(std::string_view path);

// What follows the last dot of the last path component. Empty both when the
// dot is the last byte and when the last component has no dot at all.
std::string extensionOf(std::string_view name);
