#pragma once

#include <cstdint>

#include "CallConvention.h"
#include "InterfaceIds.h"
#include "ResultCodes.h"

namespace gmpi
{
// The base of every interface: positions 0 to 2 of every table.
// Interfaces declare no destructor; the implementing class's virtual
// destructor follows the interface operations in its table.
class IMpUnknown
{
public:
    virtual int32_t MP_STDCALL queryInterface(const MpGuid& iid, void** returnInterface) = 0;
    virtual int32_t MP_STDCALL addRef() = 0;
    virtual int32_t MP_STDCALL release() = 0;
};
} // namespace gmpi
