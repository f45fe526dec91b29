// A module of two classes on the framework, each declared the one way the
// framework has for any base and registered by its type:
//   "Validate-Meter" (sub-type 2): a composited drawing object; a press of
//     the left button sets its level (0 to 100, from the bottom) and sends it
//     on pin 0, which the host may set too.
//   "Validate-Counter" (sub-type 3): draws nothing; each release of its
//     button (pin 0) adds one to the count it sends on pin 1.

#include <algorithm>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>

namespace
{
class Meter final : public SeGuiCompositedDrawingBase
{
public:
    Meter() { registerPin(pinLevel, &Meter::onLevel, "pinLevel"); }

protected:
    int32_t drawContent(gmpi::IMpDrawingContext& context) override
    {
        const float width = static_cast<float>(bounds.width());
        const float height = static_cast<float>(bounds.height());
        const float filled = height * static_cast<float>(std::clamp(pinLevel.value, 0, 100)) / 100.0f;
        context.setColour(0.1f, 0.1f, 0.1f, 1);
        context.fillRect(0, 0, width, height);
        context.setColour(0.2f, 0.8f, 0.4f, 1);
        context.fillRect(0, height - filled, width, filled);
        return gmpi::MpResultOk;
    }

    int32_t pointerPressed(int32_t flags, gmpi::MpPointF point) override
    {
        const float height = static_cast<float>(bounds.height());
        if ((flags & gmpi::MP_POINTER_LEFT) == 0 || !(height > 0))
            return gmpi::MpResultUnsupported;
        const float level = (height - point.y) / height * 100.0f;
        pinLevel.assign(static_cast<int>(std::clamp(level, 0.0f, 100.0f)));
        invalidate();
        return gmpi::MpResultOk;
    }

private:
    void onLevel() { invalidate(); }

    MpGuiPin<int> pinLevel;
};

class Counter final : public SeGuiInvisibleBase
{
public:
    Counter()
    {
        registerPin(pinButton, &Counter::onButton, "pinButton", PinDirection::in);
        registerPin(pinCount, "pinCount", PinDirection::out);
    }

private:
    void onButton()
    {
        if (wasDown && !pinButton.value)
            pinCount.assign(pinCount.value + 1);
        wasDown = pinButton.value;
    }

    MpGuiPin<bool> pinButton;
    MpGuiPin<int> pinCount;
    bool wasDown = false;
};

const auto meter = gmpi_sdk::ClassRegistration::of<Meter>(2, u"Validate-Meter");
const auto counter = gmpi_sdk::ClassRegistration::of<Counter>(3, u"Validate-Counter");
} // namespace
