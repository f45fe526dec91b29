#pragma once

// The module as the checks reach it: the library loaded by path, its
// factory from MP_GetFactory, and the objects the factory creates. Every
// call goes through ModuleCalls.

#include <cstdint>
#include <memory>
#include <string>

#include "HostKit.h"
#include <mpsdk/host/LibraryLoader.h>
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include "ModuleCalls.h"
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>

namespace module_host::validate
{
class LoadedModule
{
public:
    // Loads the library; its static initialisation is the first call made.
    LoadedModule(const std::string& fullPath, ModuleCalls& calls);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& loadError() const { return error; }
    // MP_GetFactory, or null when the library does not export it.
    gmpi::MpGetFactoryFunction entry() const { return getFactory; }
    void unload();

private:
    std::string path;
    ModuleCalls& calls;
    mpsdk::host::platform::LibraryHandle handle = nullptr;
    gmpi::MpGetFactoryFunction getFactory = nullptr;
    std::string error;
};

// The factory with the references the host holds on it. Throws
// std::runtime_error when there is none to hold.
class FactoryUnderTest
{
public:
    FactoryUnderTest(LoadedModule& module, ModuleCalls& calls);
    ~FactoryUnderTest();
    FactoryUnderTest(const FactoryUnderTest&) = delete;
    FactoryUnderTest& operator=(const FactoryUnderTest&) = delete;

    gmpi::IMpUnknown* entryObject() const { return entry; }
    gmpi::IMpFactory* factory() const { return first; }
    gmpi::IMpFactory2* factory2() const { return second; }
    // Whether it answered IMpFactory itself (factory() may be IMpFactory2's table).
    bool answersFactory() const { return answersFirst; }
    // The module's own account of its mistakes (empty when it answers no
    // diagnostics); watched by the calls while the factory is held.
    const ModuleDiagnosticsReader& diagnostics() const { return *diagnosticsReader; }

    // Creates an object by createInstance2 when the factory has it (else
    // createInstance with the host); answers the result code, object in out.
    int32_t create(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* host, gmpi::IMpUnknown*& out);
    // By createInstance, always, with the host object given.
    int32_t createWithHost(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* host,
                           gmpi::IMpUnknown*& out);

private:
    ModuleCalls& calls;
    gmpi::IMpUnknown* entry = nullptr;
    gmpi::IMpFactory* first = nullptr;
    gmpi::IMpFactory2* second = nullptr;
    bool answersFirst = false;
    std::unique_ptr<ModuleDiagnosticsReader> diagnosticsReader;
};

// A GUI object of either generation, with the host's references on it.
class GuiUnderTest
{
public:
    enum class Generation
    {
        None, // answers neither GUI interface
        First,
        Second,
    };

    // Takes over the creator's reference on created.
    GuiUnderTest(gmpi::IMpUnknown* created, ModuleCalls& calls);
    ~GuiUnderTest();
    GuiUnderTest(const GuiUnderTest&) = delete;
    GuiUnderTest& operator=(const GuiUnderTest&) = delete;

    Generation generation() const { return kind; }
    gmpi::IMpUnknown* primary() const { return created; }

    int32_t attachHost(gmpi::IMpUnknown* host);
    int32_t receivePinValue(int32_t index, int32_t tag, int32_t size, const void* data);
    int32_t onPinUpdate(int32_t index, int32_t tag);

    // Gives back every reference the host holds; answers the last release's count.
    int32_t releaseAll();

private:
    ModuleCalls& calls;
    gmpi::IMpUnknown* created;
    gmpi::IMpUserInterface* first = nullptr;
    gmpi::IMpLegacyInitialization* legacy = nullptr;
    gmpi::IMpUserInterface2B* second = nullptr;
    Generation kind = Generation::None;
};

// "u"Orvik-Text File"" style text for traces.
std::string quoted16(const std::u16string& text);
} // namespace module_host::validate
