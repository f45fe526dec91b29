#pragma once

// A module library loaded by path, the way any host loads one, and its one
// entry, MP_GetFactory. Unloaded when the object ends (or at unload()), so
// everything the module made must be released before.
//
//   mpsdk::host::ModuleLibrary library("./meter.so");          // throws HostError
//   mpsdk::host::ModuleFactory factory(library.factoryEntry());
//
// A host that judges a library rather than uses it (a test, the validator)
// keeps a failure instead of throwing:
//
//   mpsdk::host::ModuleLibrary library(path, mpsdk::host::ModuleLibrary::KeepFailure);
//   if (!library.loaded()) report(library.loadError());

#include <cstdint>
#include <memory>
#include <string>

#include <mpsdk/host/CallHook.h>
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
    enum OnFailure
    {
        ThrowFailure, // HostError when the library cannot be loaded or exports no MP_GetFactory
        KeepFailure,  // loaded() and entry() say so; loadError() says why
    };

    // Loading is a call into the module (its static initialisation), made
    // through gate when one is given. Throws HostError when the file is
    // missing, cannot be loaded, or exports no MP_GetFactory.
    explicit ModuleLibrary(const std::string& utf8Path, CallGate* gate = nullptr);
    ModuleLibrary(const std::string& utf8Path, OnFailure onFailure, CallGate* gate = nullptr);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return fullPath; }
    bool loaded() const { return handle != nullptr; }
    // The loader's own explanation of a failed load (KeepFailure).
    const std::string& loadError() const { return error; }
    // The loader's handle (see LibraryLoader.h); null when not loaded.
    void* nativeHandle() const { return handle; }
    // MP_GetFactory, or null when the library is not loaded or does not export it.
    gmpi::MpGetFactoryFunction entry() const { return getFactory; }

    // What MP_GetFactory hands out, with the reference it carries, called
    // through the gate. Throws HostError when it answers no object or there
    // is no MP_GetFactory.
    gmpi::IMpUnknown* factoryEntry();

    // Unloads now (its exit-time teardown is a call through the gate); the
    // object then holds nothing. Idempotent.
    void unload();

    // The gate the library's calls go through.
    CallGate& calls() { return *gate; }

private:
    void load(OnFailure onFailure);

    std::string givenPath;
    std::string fullPath;
    std::unique_ptr<CallGate> ownGate;
    CallGate* gate;
    void* handle = nullptr;
    gmpi::MpGetFactoryFunction getFactory = nullptr;
    std::string error;
};
} // namespace mpsdk::host
