#pragma once

// Reading and writing a whole text file, named by a UTF-8 path, in text mode.
// The bytes pass unchanged apart from the platform's text-mode line-end
// translation: no byte-order mark is added, looked for or skipped, and no
// encoding step is applied. Neither operation throws.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The whole content of the file, or nothing: all or nothing, never a part.
// Nothing when the file could not be opened (missing or unreadable, a folder,
// the empty name, anything but a regular file: FIFOs, sockets and devices are
// refused without waiting on them), when reading fails at any point, when the
// content is longer than maxBytes (checked against the file's length before
// anything is read, and again while reading, so a file that keeps growing is
// refused too), or when it does not fit in memory.
std::optional<std::string> readTextFile(const std::string& utf8Path, size_t maxBytes) noexcept;

// Makes the bytes the file's whole content, all or nothing: answers true only
// when every byte is written and synced to storage. On failure the file is
// left as it was (see platform/Utf8File.h for the few kinds of file that are
// written in place) and no other file is left behind.
bool writeTextFile(const std::string& utf8Path, std::string_view bytes) noexcept;
