#pragma once

// The module's factory as the host uses it: the interface version and build
// text, and creating a class by identifier and sub-type. Every call goes
// through the gate given (CallHook.h), which watches the module's
// diagnostics while the factory is held, so a refusal can say what the
// module contained.

#include <cstdint>
#include <memory>
#include <string>

#include <mpsdk/host/CallHook.h>
#include <mpsdk/host/InterfacePtr.h>
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/interfaces/Factory.h>

namespace mpsdk::host
{
class ModuleFactory
{
public:
    enum OnFailure
    {
        ThrowFailure, // HostError when the object answers neither factory interface
        KeepFailure,  // held all the same; factory() is then null
    };

    // Takes over the reference that entry carries. Throws HostError when the
    // object answers neither factory interface.
    explicit ModuleFactory(gmpi::IMpUnknown* entry, CallGate* gate = nullptr);
    ModuleFactory(gmpi::IMpUnknown* entry, OnFailure onFailure, CallGate* gate = nullptr);
    ~ModuleFactory();
    ModuleFactory(const ModuleFactory&) = delete;
    ModuleFactory& operator=(const ModuleFactory&) = delete;

    gmpi::IMpUnknown* entryObject() const { return entry.get(); }
    bool hasCreateInstance2() const { return static_cast<bool>(second); }
    // IMpFactory's operations: its own table, or IMpFactory2's, which carries
    // them; null when it answers neither.
    gmpi::IMpFactory* factory() const { return first ? first.get() : second.get(); }
    gmpi::IMpFactory2* factory2() const { return second.get(); }
    // Whether it answered IMpFactory itself.
    bool answersFactory() const { return static_cast<bool>(first); }
    // The module's own account of its mistakes (empty when it answers none).
    const ModuleDiagnosticsReader& diagnostics() const { return *diagnosticsReader; }
    CallGate& calls() { return *gate; }

    struct SdkInfo
    {
        int32_t version = 0;
        std::string buildText;
    };
    // Throws HostError when getSdkInfo fails.
    SdkInfo sdkInfo();

    // Which creation operation create calls.
    enum class CreateCall
    {
        Preferred,      // createInstance2 when the factory has it, else createInstance
        CreateInstance, // createInstance with the host object
        CreateInstance2 // createInstance2; HostError when the factory lacks it
    };

    // A new object of the class with one reference for the caller. Throws
    // HostError, naming the answer and the module's own account of a
    // contained failure, when nothing is made.
    gmpi::IMpUnknown* create(const char16_t* classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                             CreateCall call = CreateCall::Preferred);

    // The creation calls as they are, answering the module's code with the
    // object (or what it wrote) in out, for a host that judges the answer.
    int32_t createInstance(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                           gmpi::IMpUnknown*& out);
    // Needs IMpFactory2 (hasCreateInstance2).
    int32_t createInstance2(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown*& out);
    // createInstance2 when the factory has it, else createInstance.
    int32_t createPreferred(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                            gmpi::IMpUnknown*& out);

private:
    std::unique_ptr<CallGate> ownGate;
    CallGate* gate;
    InterfacePtr<gmpi::IMpUnknown> entry;
    InterfacePtr<gmpi::IMpFactory> first; // when it answers IMpFactory itself
    InterfacePtr<gmpi::IMpFactory2> second;
    std::unique_ptr<ModuleDiagnosticsReader> diagnosticsReader;
};

// A class identifier as calls and messages show it: "\"Me-Meter\"".
std::string quotedClassId(const std::u16string& classId);
} // namespace mpsdk::host
