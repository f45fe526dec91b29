// A small drawing module on the framework's composited base, for the
// validator's drawing checks: class "Validate-Drawing" (sub-type 2) fills its
// rectangle, draws a dot where the pointer was pressed (within the rectangle), takes the pointer's
// capture on a press of the left button and gives it back on the release.
//
// Built as it is, it keeps every rule; built with one DRAWING_... definition
// it breaks exactly one:
//   DRAWING_KEEPS_CAPTURE   the release never gives the capture back
//   DRAWING_REFUSED_CALLS   it fills a rectangle of negative width
//   DRAWING_LEAVES_PUSH     it pushes a clip and never pops it
//   DRAWING_PAINTS_BEYOND   its panel reaches 20 px beyond its right edge

#include <algorithm>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>

namespace
{
class DotGui final : public SeGuiCompositedDrawingBase
{
protected:
    int32_t drawContent(gmpi::IMpDrawingContext& context) override
    {
        const float width = static_cast<float>(bounds.width());
        const float height = static_cast<float>(bounds.height());
        context.setColour(0.2f, 0.2f, 0.25f, 1);
#if defined(DRAWING_REFUSED_CALLS)
        context.fillRect(width, 0, -width, height); // "from the right"
#elif defined(DRAWING_PAINTS_BEYOND)
        context.fillRect(0, 0, width + 20, height); // a panel "a little wider"
#else
        context.fillRect(0, 0, width, height);
#endif
#if defined(DRAWING_LEAVES_PUSH)
        context.pushClip(0, 0, width, height); // never popped
#endif
        // The dot, kept within the rectangle wherever the pointer went.
        if (width >= 4 && height >= 4)
        {
            const float x = std::clamp(dot.x, 2.0f, width - 2);
            const float y = std::clamp(dot.y, 2.0f, height - 2);
            context.setColour(1, 1, 1, 1);
            context.fillEllipse(x - 2, y - 2, 4, 4);
        }
        return gmpi::MpResultOk;
    }

    int32_t pointerPressed(int32_t flags, gmpi::MpPointF point) override
    {
        if ((flags & gmpi::MP_POINTER_LEFT) == 0)
            return gmpi::MpResultUnsupported;
        captureMouse();
        dot = point;
        invalidate();
        return gmpi::MpResultOk;
    }

    int32_t pointerMoved(int32_t, gmpi::MpPointF point) override
    {
        if (!hasMouseCapture())
            return gmpi::MpResultUnsupported;
        dot = point;
        invalidate();
        return gmpi::MpResultOk;
    }

    int32_t pointerReleased(int32_t, gmpi::MpPointF) override
    {
        if (!hasMouseCapture())
            return gmpi::MpResultUnsupported;
#if !defined(DRAWING_KEEPS_CAPTURE)
        releaseMouseCapture();
#endif
        return gmpi::MpResultOk;
    }

private:
    gmpi::MpPointF dot{};
};

gmpi::IMpUnknown* createDotGui()
{
    return static_cast<gmpi::IMpUserInterface*>(new DotGui());
}

const gmpi_sdk::ClassRegistration registration{2, u"Validate-Drawing", &createDotGui};
} // namespace
