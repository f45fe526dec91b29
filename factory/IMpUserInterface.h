#pragma once

// The GUI object interfaces of both generations, in table order.
// Reserved operations take no arguments and are never looked at by the module;
// they stand only to keep the positions.

#include "IMpUnknown.h"

namespace gmpi
{
// First generation: nine operations.
class IMpUserInterface : public IMpUnknown
{
public:
    virtual int32_t MP_STDCALL reservedA() = 0;                                             // 3
    virtual int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size,
                                               const void* data) = 0;                       // 4
    virtual int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) = 0;              // 5
    virtual int32_t MP_STDCALL reservedB() = 0;                                             // 6
    virtual int32_t MP_STDCALL reservedC() = 0;                                             // 7
    virtual int32_t MP_STDCALL reservedD() = 0;                                             // 8
};

// Second generation: all eleven operations are declared here;
// IMpUserInterface2B names the same table.
class IMpUserInterface2 : public IMpUnknown
{
public:
    virtual int32_t MP_STDCALL attachHost(IMpUnknown* host) = 0;                            // 3
    virtual int32_t MP_STDCALL reservedE() = 0;                                             // 4
    virtual int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size,
                                               const void* data) = 0;                       // 5
    virtual int32_t MP_STDCALL reservedF() = 0;                                             // 6
    virtual int32_t MP_STDCALL reservedG() = 0;                                             // 7
    virtual int32_t MP_STDCALL reservedH() = 0;                                             // 8
    virtual int32_t MP_STDCALL reservedI() = 0;                                             // 9
    virtual int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) = 0;              // 10
};

class IMpUserInterface2B : public IMpUserInterface2
{
};
} // namespace gmpi
