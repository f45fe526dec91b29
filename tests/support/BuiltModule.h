#pragma once

// Where the built module lies as the test programs see it (they run in the
// folder that holds it). They load it with the host kit's ModuleLibrary.

#include <string>

namespace testing_host
{
inline std::string builtModulePath()
{
#if defined(_WIN32)
    return "textfile.dll";
#else
    return "./textfile.so";
#endif
}
} // namespace testing_host
