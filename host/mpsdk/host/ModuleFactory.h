#pragma once

// The module's factory as the host uses it: the interface version and build
// text, and creating a class by identifier and sub-type.

#include <cstdint>
#include <string>

namespace gmpi
{
class IMpUnknown;
class IMpFactory;
class IMpFactory2;
} // namespace gmpi

namespace mpsdk::host
{
class ModuleFactory
{
public:
    // Takes over the reference that entry carries. Throws HostError when the
    // object answers neither factory interface.
    explicit ModuleFactory(gmpi::IMpUnknown* entry);
    ~ModuleFactory();
    ModuleFactory(const ModuleFactory&) = delete;
    ModuleFactory& operator=(const ModuleFactory&) = delete;

    gmpi::IMpUnknown* entryObject() const { return entry; }
    bool hasCreateInstance2() const { return factory2 != nullptr; }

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

private:
    gmpi::IMpUnknown* entry;
    gmpi::IMpFactory* factory = nullptr;
    gmpi::IMpFactory2* factory2 = nullptr;
};
} // namespace mpsdk::host
