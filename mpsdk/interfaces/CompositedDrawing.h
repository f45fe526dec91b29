#pragma once

// What a host asks of a drawing object whose surface it composites itself:
// its preferred size and its rectangle, plus six entry points that the base
// answers with 0. The entry points take no arguments; only their places in
// the table matter to the host.
//
// The host calls these on its user-interface thread, after attachHost; the
// object's requests back to the host (redraw, mouse capture) answer
// MpResultFail until a host was handed over. An object that draws answers
// gmpi::IMpCompositedDrawing as well (draw and pointer input, below);
// the entry points here stay empty.

#include <mpsdk/interfaces/DrawingContext.h>
#include <mpsdk/interfaces/Geometry.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// The identifiers of this family.
// {0157347B-3FD3-4CEE-947E-88F694349254}
inline constexpr MpGuid SE_IID_GRAPHICS_COMPOSITED = {0x0157347B, 0x3FD3, 0x4CEE, {0x94, 0x7E, 0x88, 0xF6, 0x94, 0x34, 0x92, 0x54}};
// {2A3F4D28-52C5-4A31-BF85-B79853265F65}
inline constexpr MpGuid MP_IID_COMPOSITED_GFX_HOST = {0x2A3F4D28, 0x52C5, 0x4A31, {0xBF, 0x85, 0xB7, 0x98, 0x53, 0x26, 0x5F, 0x65}};
} // namespace gmpi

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

// The host interfaces the drawing bases take from the host object. The host
// implements them; the module declares only the positions it calls.
//
// Borrowed, as every interface the module obtains by query: the module never
// releases them, so the host MUST keep them alive as long as it keeps the
// drawing object. The module calls them on the host's user-interface thread,
// only after a successful attachHost; they MUST NOT let an exception out.

// The host side of a composited drawing object. Positions 3 to 6.
class IMpCompositedGfxHost : public gmpi::IMpUnknown
{
public:
    // Asks the host to redraw the rectangle, or the whole surface when null.
    virtual int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept = 0;
    // Sets *captured to non-zero when the object holds the mouse capture.
    virtual int32_t MP_STDCALL getCapture(int32_t* captured) noexcept = 0;
    virtual int32_t MP_STDCALL setCapture() noexcept = 0;
    virtual int32_t MP_STDCALL releaseCapture() noexcept = 0;
};

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpCompositedGfxHost> : Identifier<MP_IID_COMPOSITED_GFX_HOST>
{
};
} // namespace gmpi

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

namespace gmpi
{
// {94959F33-6752-4B50-877A-EB12BF7F956F}
inline constexpr MpGuid MP_IID_COMPOSITED_DRAWING = {
    0x94959F33, 0x6752, 0x4B50, {0x87, 0x7A, 0xEB, 0x12, 0xBF, 0x7F, 0x95, 0x6F}};

// The flags of a pointer event: the buttons held (after the event) and the
// modifier keys held, or'ed together.
inline constexpr int32_t MP_POINTER_LEFT = 0x1;
inline constexpr int32_t MP_POINTER_RIGHT = 0x2;
inline constexpr int32_t MP_POINTER_MIDDLE = 0x4;
inline constexpr int32_t MP_MODIFIER_SHIFT = 0x10000;
inline constexpr int32_t MP_MODIFIER_CONTROL = 0x20000;
inline constexpr int32_t MP_MODIFIER_ALT = 0x40000;

class IMpCompositedDrawing : public IMpUnknown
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

template <>
struct InterfaceIdentity<IMpCompositedDrawing> : Identifier<MP_IID_COMPOSITED_DRAWING>
{
};
} // namespace gmpi

// Code written against mpsdk 1.0 names these without gmpi::. Where the
// header of those names is on the include path (a build that links
// mpsdk::compat; an installed package, which holds it beside this one), they
// are declared too. Nothing of this project links mpsdk::compat, so its own
// code cannot use them.
#if __has_include(<mpsdk/compat/CompositedDrawingNames.h>)
#include <mpsdk/compat/CompositedDrawingNames.h>
#endif
