#pragma once

#include "IMpUnknown.h"

namespace gmpi
{
// A byte string (UTF-8 by convention) that the module hands to the host for
// one call, so the host can return text. Positions 3 to 5.
class IString : public IMpUnknown
{
public:
    virtual int32_t MP_STDCALL setBytes(const void* data, int32_t size) = 0;
    virtual int32_t MP_STDCALL byteCount() = 0;
    virtual const char* MP_STDCALL bytes() = 0;
};
} // namespace gmpi
