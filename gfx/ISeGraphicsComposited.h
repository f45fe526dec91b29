#pragma once

// What a host asks of a drawing object whose surface it composites itself:
// its preferred size and its rectangle, plus six entry points that the base
// answers with 0. The entry points take no arguments; only their places in
// the table matter to the host.

#include "MpGeometry.h"
#include "../factory/IMpUnknown.h"

class ISeGraphicsComposited : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL entryPoint3() = 0;                                      // 3
    virtual int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) = 0;  // 4
    virtual int32_t MP_STDCALL setBounds(MpRect bounds) = 0;                           // 5
    virtual int32_t MP_STDCALL entryPoint6() = 0;                                      // 6
    virtual int32_t MP_STDCALL entryPoint7() = 0;                                      // 7
    virtual int32_t MP_STDCALL entryPoint8() = 0;                                      // 8
    virtual int32_t MP_STDCALL entryPoint9() = 0;                                      // 9
    virtual int32_t MP_STDCALL entryPoint10() = 0;                                     // 10
};
