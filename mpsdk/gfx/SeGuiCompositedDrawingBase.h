#pragma once

// The composited base for objects that draw: SeGuiCompositedGfxBase plus
// gmpi::IMpCompositedDrawing, through which the host hands over a drawing context
// and the pointer. A derived class overrides the hooks below; the base
// guards each call (an exception answers MpResultFail and the object stays
// usable) and asks the host for redraws and the pointer through the
// composited base's invalidate and capture operations.
//
//   class Knob final : public SeGuiCompositedDrawingBase
//   {
//       int32_t drawContent(gmpi::IMpDrawingContext& context) override;
//       int32_t pointerPressed(int32_t flags, gmpi::MpPointF point) override;
//   };

#include <cstdint>

#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/DrawingContext.h>
#include <mpsdk/gfx/SeGuiCompositedGfxBase.h>
#include <mpsdk/interfaces/Implements.h>

// IMpCompositedDrawing is answered with that base part, every other
// identifier as SeGuiCompositedGfxBase answers it; one count for the object.
class SeGuiCompositedDrawingBase
    : public gmpi_sdk::Extends<SeGuiCompositedGfxBase, gmpi_sdk::Directly<gmpi::IMpCompositedDrawing>>
{
public:
    // IMpCompositedDrawing (see there for the rules).
    int32_t MP_STDCALL draw(gmpi::IMpDrawingContext* context) noexcept final;
    int32_t MP_STDCALL onPointerDown(int32_t flags, float x, float y) noexcept final;
    int32_t MP_STDCALL onPointerMove(int32_t flags, float x, float y) noexcept final;
    int32_t MP_STDCALL onPointerUp(int32_t flags, float x, float y) noexcept final;

protected:
    // Draws the whole surface, bounds.width() x bounds.height() pixels with
    // (0, 0) at its top-left corner. The default draws nothing; MpResultOk.
    virtual int32_t drawContent(gmpi::IMpDrawingContext& context);
    // Pointer input, flags as IMpCompositedDrawing names them. The defaults
    // take nothing: MpResultUnsupported.
    virtual int32_t pointerPressed(int32_t flags, gmpi::MpPointF point);
    virtual int32_t pointerMoved(int32_t flags, gmpi::MpPointF point);
    virtual int32_t pointerReleased(int32_t flags, gmpi::MpPointF point);
};
