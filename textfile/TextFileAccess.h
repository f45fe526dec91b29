#pragma once

// Reading and writing a whole text file, named by a UTF-8 path, in text mode.
// The bytes pass unchanged apart from the platform's text-mode line-end
// translation: no byte-order mark is added, looked for or skipped, and no
// encoding step is applied. Neither operation throws.

#include <optional>
#include <string>
#include <string_view>

// The whole content of the file, or nothing when it could not be opened (a
// missing or unreadable file, a folder, the empty name) or does not fit in
// memory. A read error partway through keeps the bytes read until then.
std::optional<std::string> readTextFile(const std::string& utf8Path) noexcept;

// Creates or empties the file and writes all the bytes in one go. Answers true
// only when the open, the write of every byte and the close all succeeded.
bool writeTextFile(const std::string& utf8Path, std::string_view bytes) noexcept;
