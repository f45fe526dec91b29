#pragma once

#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// The identifiers of this family.
// {9A7904B7-7F7F-4D61-B558-C1A6695BB638}
inline constexpr MpGuid MP_IID_FACTORY = {0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};
// {91C3D2EE-C701-4F35-91A6-094DC7E05976}
inline constexpr MpGuid MP_IID_FACTORY2 = {0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};
} // namespace gmpi

namespace gmpi
{
// The module's factory, reached through MP_GetFactory. The host MAY call its
// operations any number of times, from load to unload, on its user-interface
// thread. addRef and release answer 1 and never end the factory: it lives
// until the library is unloaded, and the host MUST NOT call it afterwards.
// Positions 3 and 4.
class IMpFactory : public IMpUnknown
{
public:
    // Position 3. Creates the class registered under (uniqueId, subType) and,
    // when the new object takes its host through IMpLegacyInitialization,
    // hands it host in the same call.
    // - uniqueId MUST be a zero-terminated wide string; returnInterface MUST
    //   point to a writable pointer. host MAY be null (a first-generation
    //   object then fails its hand-over).
    // - MpResultOk: *returnInterface holds the object's primary pointer with
    //   one reference, which the caller MUST release when done.
    // - MpResultUnsupported: no such class; MpResultFail: creation or the
    //   hand-over failed. Either way *returnInterface is null and nothing is
    //   left alive.
    virtual int32_t MP_STDCALL createInstance(const char16_t* uniqueId, int32_t subType, IMpUnknown* host,
                                              void** returnInterface) noexcept = 0;

    // Position 4. Stores the interface version (30800) in *returnSdkVersion
    // and copies the build text with its terminator into the maxChars wide
    // characters at returnCompilerInformation, never writing past them.
    // - MpResultOk when the whole text fitted; MpResultFail when it was cut
    //   short (still terminated) or maxChars is 0 or less (nothing written).
    virtual int32_t MP_STDCALL getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars,
                                          char16_t* returnCompilerInformation) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpFactory> : Identifier<MP_IID_FACTORY>
{
};

// Position 5.
class IMpFactory2 : public IMpFactory
{
public:
    // Position 5. createInstance without a host: the object takes its host
    // later through its own interface. Answers as createInstance.
    virtual int32_t MP_STDCALL createInstance2(const char16_t* uniqueId, int32_t subType,
                                               void** returnInterface) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpFactory2> : Identifier<MP_IID_FACTORY2>
{
};
} // namespace gmpi

// The one function a module library exports, and the type a host holds it by.
//
// A host finds MP_GetFactory by its plain name in the loaded library, casts
// what the platform's loader answers to gmpi::MpGetFactoryFunction and calls
// it; the answer is the module's factory as gmpi::IMpUnknown, with one
// reference. Every host-side caller uses this one declaration, so the
// calling convention (MP_STDCALL, __stdcall on 32-bit Windows) can never be
// left out.
//
// A module defines the function once, in the framework's entry source, which
// the build compiles into each module. On Windows the export comes from the
// module's .def file by its plain name only (a __declspec(dllexport) would add
// the decorated MP_GetFactory@4 on 32-bit); elsewhere the declaration below
// gives it default visibility in a library built with hidden visibility, and
// the version script hides everything else.

#if defined(_WIN32)
#define MP_ENTRY_VISIBILITY
#else
#define MP_ENTRY_VISIBILITY __attribute__((visibility("default")))
#endif

extern "C" MP_ENTRY_VISIBILITY int32_t MP_STDCALL MP_GetFactory(void** returnInterface) noexcept;

namespace gmpi
{
// MP_GetFactory as a host holds it after looking it up by name.
using MpGetFactoryFunction = int32_t(MP_STDCALL*)(void** returnInterface);
} // namespace gmpi
