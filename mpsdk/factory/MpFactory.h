#pragma once

// The module's single factory and its registry of creatable classes.

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <mpsdk/interfaces/Description.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/factory/ClassDescription.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

namespace gmpi_sdk
{
// Builds one object of a registered class and answers its primary pointer
// holding one reference.
using CreateFunction = gmpi::IMpUnknown* (*)();
} // namespace gmpi_sdk

// Answers gmpi::IMpFactory2, gmpi::IMpFactory and gmpi::IMpUnknown with its
// primary table; gmpi::IMpModuleDiagnostics2 and IMpModuleDiagnostics (the
// module's record of its mistakes and its developer's messages, for a host
// that asks) with a second one; gmpi::IMpModuleDescription (its classes and
// their pins) with a third. Counts nothing (addRef and release answer 1).
class MpFactory final
    : public gmpi_sdk::Uncounted<gmpi_sdk::Implements<
          gmpi_sdk::Directly<gmpi::IMpFactory2, gmpi::IMpModuleDiagnostics2, gmpi::IMpModuleDescription>,
          gmpi_sdk::Indirectly<gmpi::IMpFactory, gmpi::IMpModuleDiagnostics, gmpi::IMpUnknown>>>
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
    int32_t MP_STDCALL getMessageCount(int32_t* returnCount) noexcept override;
    int32_t MP_STDCALL getMessage(int32_t number, int32_t capacity, char* returnText) noexcept override;

    int32_t MP_STDCALL getClassCount(int32_t* returnCount) noexcept override;
    int32_t MP_STDCALL getClass(int32_t classIndex, int32_t* returnSubType, int32_t* returnGeneration,
                                int32_t* returnDrawing, int32_t* returnPinCount) noexcept override;
    int32_t MP_STDCALL getClassIdentifier(int32_t classIndex, int32_t capacity, char16_t* returnIdentifier,
                                          int32_t* returnLength) noexcept override;
    int32_t MP_STDCALL getPin(int32_t classIndex, int32_t pinNumber, int32_t* returnPinIndex, int32_t* returnKind,
                              int32_t* returnDirection) noexcept override;
    int32_t MP_STDCALL getPinName(int32_t classIndex, int32_t pinNumber, int32_t capacity, char* returnName,
                                  int32_t* returnLength) noexcept override;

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

    // Every registered class in key order as a host is told of it: made on
    // the first call from one object of each class, created and released.
    // May raise (out of memory); the interface's operations contain that.
    const std::vector<gmpi_sdk::ClassDescription>& describeClasses();

private:
    Registry registry;
    std::vector<gmpi_sdk::ClassDescription> description;
    bool described = false;

    // The class at classIndex, or null (out of range, or no description
    // could be made).
    const gmpi_sdk::ClassDescription* describedClass(int32_t classIndex) noexcept;
    const gmpi_sdk::PinDescription* describedPin(int32_t classIndex, int32_t pinNumber) noexcept;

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

namespace factory_detail
{
template <class Head, class... Tail>
Head firstOf(implements_detail::InterfaceList<Head, Tail...>*);

// A new T (counted: T itself when its base counts, else Counted<T>) as its
// primary interface, the pointer that is its identity.
template <class T>
gmpi::IMpUnknown* createObject()
{
    using Primary = decltype(firstOf(static_cast<typename T::AnsweredInterfaces*>(nullptr)));
    using Object = std::conditional_t<CountsItself<T>, T, Counted<T>>;
    return static_cast<Primary*>(new Object());
}
} // namespace factory_detail

// Registers a class while the library loads, by its type (any GUI base,
// either generation; the creation function is written here, with the cast
// to the class's primary interface):
//   const auto registration = gmpi_sdk::ClassRegistration::of<Meter>(2, u"Acme-Meter");
// or with a creation function of its own:
//   const gmpi_sdk::ClassRegistration registration{2, u"Orvik-Text File", &createTextFileGui};
struct ClassRegistration
{
    ClassRegistration(int32_t subType, const char16_t* uniqueId, CreateFunction create)
    {
        registerClass(subType, uniqueId, create);
    }

    template <class T>
    static ClassRegistration of(int32_t subType, const char16_t* uniqueId)
    {
        static_assert(std::is_default_constructible_v<std::conditional_t<CountsItself<T>, T, Counted<T>>>,
                      "ClassRegistration::of<T>: T is created without arguments");
        return ClassRegistration(subType, uniqueId, &factory_detail::createObject<T>);
    }
};
} // namespace gmpi_sdk
