#pragma once

// A module library loaded by path, the way any host loads one, and its one
// entry, MP_GetFactory. Unloaded when the object ends, so everything the
// module made must be released before.

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/Factory.h>

namespace gmpi
{
class IMpUnknown;
}

namespace mpsdk::host
{
class ModuleLibrary
{
public:
    // Throws HostError when the file is missing, cannot be loaded, or exports
    // no MP_GetFactory.
    explicit ModuleLibrary(const std::string& utf8Path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return fullPath; }

    // What MP_GetFactory hands out, with the reference it carries. Throws
    // HostError when it answers no object.
    gmpi::IMpUnknown* factoryEntry();

private:
    std::string givenPath;
    std::string fullPath;
    void* handle = nullptr;
    gmpi::MpGetFactoryFunction getFactory = nullptr;
};
} // namespace mpsdk::host
