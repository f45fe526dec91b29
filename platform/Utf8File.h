#pragma once

// Opening a file by a UTF-8 path: the one place where the module meets the
// platform's file system. Each platform has its own implementation file
// (platform/posix, platform/windows), chosen by the build.

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform
{
// Opens the file named by the UTF-8 path with a text-mode stdio mode ("r" or
// "w"), denying other programs no access to it meanwhile. Answers null when
// nothing was opened: the empty name, a name holding a zero byte, a name the
// platform cannot represent, a folder, or any failure of the open itself.
// When length is given and a file was opened, it receives what
// openFileLength would answer, taken from the same look at the file that
// rules out a folder. Never throws.
std::FILE* openUtf8File(const std::string& utf8Path, const char* mode, int64_t* length = nullptr) noexcept;

// The length in bytes of an open file as the file system reports it, or -1
// when it reports none (a pipe or a device). Only a hint for sizing a buffer:
// text-mode translation and a file that changes meanwhile can make the bytes
// actually read differ.
int64_t openFileLength(std::FILE* file) noexcept;
} // namespace platform
