#pragma once

// The module's single factory and its registry of creatable classes.

#include <map>
#include <string>
#include <utility>

#include <mpsdk/interfaces/Diagnostics.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

namespace gmpi_sdk
{
// Builds one object of a registered class and answers its primary pointer
// holding one reference.
using CreateFunction = gmpi::IMpUnknown* (*)();
} // namespace gmpi_sdk

// Answers gmpi::IMpFactory2, gmpi::IMpFactory and gmpi::IMpUnknown with its
// primary table, and gmpi::IMpModuleDiagnostics (the module's record of its
// mistakes, for a host that asks) with a second one; counts nothing (addRef
// and release answer 1).
class MpFactory final
    : public gmpi_sdk::Uncounted<
          gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IMpFactory2, gmpi::IMpModuleDiagnostics>,
                               gmpi_sdk::Indirectly<gmpi::IMpFactory, gmpi::IMpUnknown>>>
{
public:
    static constexpr int32_t interfaceVersion = 30800;
    static constexpr int32_t compilerVersion = 1929;

    int32_t MP_STDCALL createInstance(const char16_t* uniqueId, int32_t subType, gmpi::IMpUnknown* host,
                                      void** returnInterface) noexcept override;
    int32_t MP_STDCALL getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars,
                                  char16_t* returnCompilerInformation) noexcept override;
    int32_t MP_STDCALL createInstance2(const char16_t* uniqueId, int32_t subType, void** returnInterface) noexcept override;

    int32_t MP_STDCALL getRegistrationProblemCount(int32_t* returnCount) noexcept override;
    int32_t MP_STDCALL getRegistrationProblem(int32_t index, int32_t capacity, char* returnText) noexcept override;
    int32_t MP_STDCALL getFailureCount(int32_t* returnCount) noexcept override;
    int32_t MP_STDCALL getLastFailure(int32_t capacity, char* returnText) noexcept override;

    // Adds a class; the first registration of a key stays in force, and a
    // second one is kept as a registration problem.
    void registerClass(int32_t subType, const char16_t* uniqueId, gmpi_sdk::CreateFunction create);

    // "MS Compiler V1929 (Release)"
    static std::u16string buildText();

    // Ordered by sub-type (signed), then by identifier unit by unit as
    // unsigned 16-bit numbers, a proper prefix first. Lookups are exact.
    using Key = std::pair<int32_t, std::u16string>;
    using Registry = std::map<Key, gmpi_sdk::CreateFunction>;

    // The registered classes in key order (read-only; for inspection).
    const Registry& registeredClasses() const { return registry; }

private:
    Registry registry;

    gmpi_sdk::CreateFunction find(const char16_t* uniqueId, int32_t subType) const;

    enum class HostHandOver
    {
        none,
        toFirstGeneration,
    };
    // Both creation operations: the registered class built inside the
    // guarded layer, its host handed over when asked and the object has
    // gmpi::IMpLegacyInitialization.
    int32_t createRegistered(const char16_t* uniqueId, int32_t subType, HostHandOver handOver,
                             gmpi::IMpUnknown* host, void** returnInterface) noexcept;
};

namespace gmpi_sdk
{
// The one factory of the module, created with an empty registry on first use
// (during library load) and destroyed at unload.
MpFactory& getFactory();

void registerClass(int32_t subType, const char16_t* uniqueId, CreateFunction create);

// Registers a class while the library loads:
//   static gmpi_sdk::ClassRegistration reg{2, u"Orvik-Text File", &createTextFileGui};
struct ClassRegistration
{
    ClassRegistration(int32_t subType, const char16_t* uniqueId, CreateFunction create)
    {
        registerClass(subType, uniqueId, create);
    }
};
} // namespace gmpi_sdk
