#pragma once

// The drawing context: what a host hands a composited drawing object for the
// length of one draw call (gmpi::IMpCompositedDrawing::draw). The host implements
// it; the module only calls it.
//
// The table is plain: every argument is a float, a signed 32-bit integer, a
// pointer to bytes or a pointer to a plain struct, so a host or module
// written in C declares it as a struct of function pointers, after the three
// of gmpi::IMpUnknown, in the order below (MP_STDCALL on 32-bit Windows).
//
// Coordinates are float pixels of the object's own surface: (0, 0) is the
// top-left corner of the rectangle the host gave with setBounds, x grows to
// the right and y downwards; the host shows nothing outside that rectangle.
// A rectangle is (x, y, width, height) with its corner at (x, y).
//
// Colours are sRGB-encoded components from 0 to 1 with a straight (not
// premultiplied) alpha from 0 (clear) to 1 (opaque), composited over what
// lies below in sRGB-encoded values. A module holding colours in another
// encoding converts them first (colourFromGamma22 in DrawingColour.h does it
// through the colour tables).
//
// Contracts for every operation below:
// - The module calls the context only during the draw call that handed it
//   over, on the host's user-interface thread. A context kept past that call
//   answers MpResultFail to everything but positions 0 to 2.
// - Every argument is checked. A number that is NaN or infinite, a
//   coordinate or size beyond +-1 000 000 pixels, a negative size, radius or
//   width, a colour component outside 0 to 1, a null or non-UTF-8 text, an
//   unknown alignment bit, a pop without its push: the operation answers
//   MpResultFail, draws nothing and leaves the context as it was. The host
//   stays up whatever a module passes.
// - Sizes of 0 are valid and draw nothing.
// - Answers are MpResultOk or MpResultFail; no operation raises.

#include <cstdint>

#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// {6F8F242D-D103-4190-80F9-2D2EAAF392BA}
inline constexpr MpGuid MP_IID_DRAWING_CONTEXT = {
    0x6F8F242D, 0xD103, 0x4190, {0x80, 0xF9, 0x2D, 0x2E, 0xAA, 0xF3, 0x92, 0xBA}};

// Alignment of a line of text in its rectangle: one horizontal value plus
// one vertical value.
inline constexpr int32_t MP_TEXT_ALIGN_LEFT = 0;
inline constexpr int32_t MP_TEXT_ALIGN_CENTRE = 1;
inline constexpr int32_t MP_TEXT_ALIGN_RIGHT = 2;
inline constexpr int32_t MP_TEXT_ALIGN_TOP = 0;
inline constexpr int32_t MP_TEXT_ALIGN_MIDDLE = 4;
inline constexpr int32_t MP_TEXT_ALIGN_BOTTOM = 8;

// The size text takes, from measureText.
struct MpSizeF
{
    float width = 0;
    float height = 0;
};

// A point of the object's surface.
struct MpPointF
{
    float x = 0;
    float y = 0;
};

class IMpDrawingContext : public IMpUnknown
{
public:
    // 3: the colour of every fill, stroke and text that follows (sRGB-encoded,
    // straight alpha, each 0 to 1). Opaque black until set.
    virtual int32_t MP_STDCALL setColour(float red, float green, float blue, float alpha) noexcept = 0;
    // 4: the width of every stroke that follows, in pixels; 1 until set.
    // 0 is refused (a stroke must show); above 1000 is refused.
    virtual int32_t MP_STDCALL setLineWidth(float width) noexcept = 0;

    // 5, 6: a rectangle filled, or its outline stroked centred on its edges.
    virtual int32_t MP_STDCALL fillRect(float x, float y, float width, float height) noexcept = 0;
    virtual int32_t MP_STDCALL strokeRect(float x, float y, float width, float height) noexcept = 0;
    // 7, 8: a rectangle with corners rounded by radius, which is reduced to
    // half the shorter side when larger.
    virtual int32_t MP_STDCALL fillRoundedRect(float x, float y, float width, float height, float radius) noexcept = 0;
    virtual int32_t MP_STDCALL strokeRoundedRect(float x, float y, float width, float height, float radius) noexcept = 0;
    // 9, 10: the ellipse inscribed in the rectangle.
    virtual int32_t MP_STDCALL fillEllipse(float x, float y, float width, float height) noexcept = 0;
    virtual int32_t MP_STDCALL strokeEllipse(float x, float y, float width, float height) noexcept = 0;

    // 11 to 17: a path, built point by point and then filled or stroked.
    // beginPath empties it; lineTo and cubicTo need a current point (after
    // moveTo); closePath joins the figure to its first point. fillPath and
    // strokePath draw it and empty it. A path holds at most 100 000 points:
    // the point past that answers MpResultFail and marks the path broken, and
    // a broken path is refused (MpResultFail, nothing drawn) by fillPath and
    // strokePath, which empty it all the same. An empty path draws nothing.
    virtual int32_t MP_STDCALL beginPath() noexcept = 0;
    virtual int32_t MP_STDCALL moveTo(float x, float y) noexcept = 0;
    virtual int32_t MP_STDCALL lineTo(float x, float y) noexcept = 0;
    virtual int32_t MP_STDCALL cubicTo(float x1, float y1, float x2, float y2, float x, float y) noexcept = 0;
    virtual int32_t MP_STDCALL closePath() noexcept = 0;
    virtual int32_t MP_STDCALL fillPath() noexcept = 0;
    virtual int32_t MP_STDCALL strokePath() noexcept = 0;

    // 18: one line of UTF-8 text (byteCount bytes, at most 65 536, no
    // terminator needed; null only with a count of 0) at size pixels (the em
    // size, above 0 and at most 1000), placed in the rectangle by alignment
    // (MP_TEXT_ALIGN_*); what falls outside the rectangle is not drawn.
    // Control characters draw nothing.
    virtual int32_t MP_STDCALL drawText(const char* utf8, int32_t byteCount, float size, float x, float y, float width,
                                        float height, int32_t alignment) noexcept = 0;
    // 19: the size the same text takes at that size: its advance width and
    // the line's height. returnSize MUST be writable; null answers MpResultFail.
    virtual int32_t MP_STDCALL measureText(const char* utf8, int32_t byteCount, float size,
                                           MpSizeF* returnSize) noexcept = 0;

    // 20, 21: drawing limited to the rectangle (within any clip already
    // pushed) until the matching popClip.
    virtual int32_t MP_STDCALL pushClip(float x, float y, float width, float height) noexcept = 0;
    virtual int32_t MP_STDCALL popClip() noexcept = 0;
    // 22, 23: the origin moved by (dx, dy) until the matching popTranslation;
    // refused when the translations in force would move it beyond +-1 000 000
    // pixels.
    virtual int32_t MP_STDCALL pushTranslation(float dx, float dy) noexcept = 0;
    virtual int32_t MP_STDCALL popTranslation() noexcept = 0;
    // Pushes and pops nest: a pop answers MpResultFail unless the last push
    // still in force is of its own kind. At most 64 pushes are in force at a
    // time. What a module leaves pushed when draw returns is popped by the
    // host.
};

template <>
struct InterfaceIdentity<IMpDrawingContext> : Identifier<MP_IID_DRAWING_CONTEXT>
{
};
} // namespace gmpi

// Code written against mpsdk 1.0 names these without gmpi::. Where the
// header of those names is on the include path (a build that links
// mpsdk::compat; an installed package, which holds it beside this one), they
// are declared too. Nothing of this project links mpsdk::compat, so its own
// code cannot use them.
#if __has_include(<mpsdk/compat/DrawingContextNames.h>)
#include <mpsdk/compat/DrawingContextNames.h>
#endif
