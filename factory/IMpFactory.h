#pragma once

#include "IMpUnknown.h"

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

// How the factory, or the host itself, hands a host object to a
// first-generation GUI object. Position 3.
class IMpLegacyInitialization : public IMpUnknown
{
public:
    // Position 3. Takes the host's interfaces from host, borrowed for the
    // object's life (never released). The host MAY call it again; each call
    // replaces what the last one took.
    // - host MUST stay alive as long as the object does.
    // - Answers the result code of the host's last query; MpResultFail when
    //   host is null or lacks an interface the object needs (the object then
    //   sends nothing to the host).
    virtual int32_t MP_STDCALL attachHost(IMpUnknown* host) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpLegacyInitialization> : Identifier<MP_IID_LEGACY_INITIALIZATION>
{
};
} // namespace gmpi
