#pragma once

// What a host asks of a composited object that draws: draw yourself into
// this context, and here is the pointer. Answered by objects built on
// SeGuiCompositedDrawingBase, beside ISeGraphicsComposited (size and
// rectangle); an object that draws nothing does not answer it, so a host
// that never asks sees no change.
//
// The host calls these on its user-interface thread, after attachHost and
// setBounds. The object asks the host for a redraw with the composited host's
// invalidateRect, and for the pointer with its setCapture/releaseCapture
// (IMpCompositedGfxHost); while it holds the capture, the host sends it every
// pointer move and the up, wherever the pointer is.
//
// Points are float pixels of the object's surface, as the drawing context
// takes them: (0, 0) is the top-left corner of its rectangle.
//
// Every operation answers a result code and lets no exception out; a failure
// inside the object answers MpResultFail and leaves it usable.

#include <cstdint>

#include "IMpDrawingContext.h"
#include "../factory/IMpUnknown.h"

// {94959F33-6752-4B50-877A-EB12BF7F956F}
inline constexpr gmpi::MpGuid MP_IID_COMPOSITED_DRAWING = {
    0x94959F33, 0x6752, 0x4B50, {0x87, 0x7A, 0xEB, 0x12, 0xBF, 0x7F, 0x95, 0x6F}};

// The flags of a pointer event: the buttons held (after the event) and the
// modifier keys held, or'ed together.
inline constexpr int32_t MP_POINTER_LEFT = 0x1;
inline constexpr int32_t MP_POINTER_RIGHT = 0x2;
inline constexpr int32_t MP_POINTER_MIDDLE = 0x4;
inline constexpr int32_t MP_MODIFIER_SHIFT = 0x10000;
inline constexpr int32_t MP_MODIFIER_CONTROL = 0x20000;
inline constexpr int32_t MP_MODIFIER_ALT = 0x40000;

class IMpCompositedDrawing : public gmpi::IMpUnknown
{
public:
    // 3: draws the object's whole surface into context, which the host lends
    // for this call only (no reference; a callee keeping it takes one, and
    // the host refuses its operations after the call). The host has cleared
    // nothing: the object paints what it wants seen. MpResultOk, or
    // MpResultFail when drawing failed (a context operation's failure need
    // not fail the draw). A null context answers MpResultFail.
    virtual int32_t MP_STDCALL draw(IMpDrawingContext* context) noexcept = 0;

    // 4: a button went down at point; flags name the buttons now held
    // (MP_POINTER_*) and the modifier keys (MP_MODIFIER_*). MpResultOk when
    // the object takes the press; MpResultUnsupported when the point is on
    // nothing of the object's (the host may pass it on).
    virtual int32_t MP_STDCALL onPointerDown(int32_t flags, float x, float y) noexcept = 0;
    // 5: the pointer moved to point, over the object or, while the object
    // holds the capture, anywhere. Answers as onPointerDown.
    virtual int32_t MP_STDCALL onPointerMove(int32_t flags, float x, float y) noexcept = 0;
    // 6: a button came up at point; flags name the buttons still held.
    // Answers as onPointerDown.
    virtual int32_t MP_STDCALL onPointerUp(int32_t flags, float x, float y) noexcept = 0;
};

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpCompositedDrawing> : Identifier<MP_IID_COMPOSITED_DRAWING>
{
};
} // namespace gmpi
