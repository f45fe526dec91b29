#pragma once

#include "IMpUnknown.h"

namespace gmpi
{
// Positions 3 and 4.
class IMpFactory : public IMpUnknown
{
public:
    virtual int32_t MP_STDCALL createInstance(const char16_t* uniqueId, int32_t subType, IMpUnknown* host,
                                              void** returnInterface) = 0;
    virtual int32_t MP_STDCALL getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars,
                                          char16_t* returnCompilerInformation) = 0;
};

// Position 5.
class IMpFactory2 : public IMpFactory
{
public:
    virtual int32_t MP_STDCALL createInstance2(const char16_t* uniqueId, int32_t subType,
                                               void** returnInterface) = 0;
};

// How the factory hands a host object to a first-generation GUI object.
// Position 3.
class IMpLegacyInitialization : public IMpUnknown
{
public:
    virtual int32_t MP_STDCALL attachHost(IMpUnknown* host) = 0;
};
} // namespace gmpi
