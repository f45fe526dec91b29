#pragma once

// What a host asks of a drawing object whose surface it composites itself:
// its preferred size and its rectangle, plus six entry points that the base
// answers with 0. The entry points take no arguments; only their places in
// the table matter to the host.
//
// The host calls these on its user-interface thread, after attachHost; the
// object's requests back to the host (redraw, mouse capture) answer
// MpResultFail until a host was handed over. An object that draws answers
// IMpCompositedDrawing as well (draw and pointer input, IMpCompositedDrawing.h);
// the entry points here stay empty.

#include "MpGeometry.h"
#include "../factory/IMpUnknown.h"

class ISeGraphicsComposited : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL entryPoint3() noexcept = 0;                                      // 3: 0
    // 4: each side of the suggestion kept within 15 to 100 pixels (or the
    // size a derived object chooses), into *returnSize. MpResultOk;
    // MpResultFail for a null returnSize.
    virtual int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) noexcept = 0;
    // 5: stores the rectangle. MpResultOk.
    virtual int32_t MP_STDCALL setBounds(MpRect bounds) noexcept = 0;
    virtual int32_t MP_STDCALL entryPoint6() noexcept = 0;                                      // 6: 0
    virtual int32_t MP_STDCALL entryPoint7() noexcept = 0;                                      // 7: 0
    virtual int32_t MP_STDCALL entryPoint8() noexcept = 0;                                      // 8: 0
    virtual int32_t MP_STDCALL entryPoint9() noexcept = 0;                                      // 9: 0
    virtual int32_t MP_STDCALL entryPoint10() noexcept = 0;                                     // 10: 0
};

namespace gmpi
{
template <>
struct InterfaceIdentity<ISeGraphicsComposited> : Identifier<SE_IID_GRAPHICS_COMPOSITED>
{
};
} // namespace gmpi
