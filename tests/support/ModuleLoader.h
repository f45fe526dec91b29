#pragma once

// Loads a module library the way a host does and finds MP_GetFactory,
// through the host kit's loader.

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/Factory.h>

namespace testing_host
{
using GetFactoryFunction = gmpi::MpGetFactoryFunction;

class ModuleLoader
{
public:
    explicit ModuleLoader(const std::string& path);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return lastError; }
    // Null when the library is not loaded or lacks the symbol.
    GetFactoryFunction getFactory() const;

private:
    void* handle = nullptr;
    std::string lastError;
};

// Path of the built module as the test programs see it (they run in the
// folder that holds it).
std::string builtModulePath();
} // namespace testing_host
