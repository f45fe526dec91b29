#pragma once

// The host kit's one piece of operating system: the dynamic library loader.
// ModuleLibrary uses it; a host that must load and unload at chosen moments
// (the validator) calls it directly.
// platform/posix/LibraryLoader.cpp serves Linux, platform/windows/
// LibraryLoader.cpp serves Windows; CMake picks one. Paths are UTF-8.

#include <string>

namespace mpsdk::host::platform
{
// An opaque handle of a loaded library; null when loading failed.
using LibraryHandle = void*;

// Loads the library at this full path. On failure answers null and puts the
// loader's own explanation in error.
LibraryHandle openLibrary(const std::string& fullPath, std::string& error);
// The address of an exported function, or null.
void* findExport(LibraryHandle library, const char* name);
void closeLibrary(LibraryHandle library);
} // namespace mpsdk::host::platform
