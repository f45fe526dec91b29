#include "LevelGui.h"

#include <algorithm>
#include <cmath>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/DrawingColour.h>

namespace
{
// Runs while the library loads: the factory can create the class from then on.
const auto registration = gmpi_sdk::ClassRegistration::of<LevelGui>(2, u"Orvik-Level");

constexpr int32_t tickCount = 10;
} // namespace

LevelGui::LevelGui()
{
    registerPin(levelPin, pinLevel, &LevelGui::onLevel, "pinLevel");
}

int32_t LevelGui::levelAt(float y, float height)
{
    const float track = height - 2 * margin;
    if (!(track > 0))
        return 0;
    const float level = std::round((height - margin - y) / track * 100.0f);
    if (std::isnan(level))
        return 0; // a height or point that is no number
    return static_cast<int32_t>(std::clamp(level, 0.0f, 100.0f));
}

MpSize LevelGui::sizeFor(MpSize suggested)
{
    return MpSize{std::clamp(suggested.width, 24, 400), std::clamp(suggested.height, 48, 400)};
}

void LevelGui::onLevel()
{
    invalidate(); // without a host yet, nothing to redraw
}

int32_t LevelGui::drawContent(gmpi::IMpDrawingContext& context)
{
    const float width = static_cast<float>(bounds.width());
    const float height = static_cast<float>(bounds.height());
    if (width <= 2 * margin || height <= 2 * margin)
        return gmpi::MpResultOk; // too small to show anything

    // The panel.
    setColour(context, colourFromSrgb8(0x26, 0x2A, 0x33));
    context.fillRoundedRect(0, 0, width, height, 6);

    // The track, and the level filled from its bottom.
    const float trackWidth = width - 2 * margin;
    const float trackHeight = height - 2 * margin;
    setColour(context, colourFromSrgb8(0x11, 0x13, 0x18));
    context.fillRoundedRect(margin, margin, trackWidth, trackHeight, 3);

    const float level = static_cast<float>(std::clamp(pinLevel.value, 0, 100)) / 100.0f;
    const float filled = trackHeight * level;
    context.pushClip(margin, margin + trackHeight - filled, trackWidth, filled);
    setColour(context, colourFromSrgb8(0x3F, 0xC1, 0x7A));
    context.fillRoundedRect(margin, margin, trackWidth, trackHeight, 3);
    context.popClip();

    // Ticks every tenth, drawn as one path.
    setColour(context, colourFromSrgb8(0xFF, 0xFF, 0xFF, 0.35f));
    context.setLineWidth(1);
    context.beginPath();
    for (int32_t i = 1; i < tickCount; ++i)
    {
        const float y = std::round(margin + trackHeight * static_cast<float>(i) / tickCount) + 0.5f;
        context.moveTo(margin, y);
        context.lineTo(margin + trackWidth / 4, y);
    }
    context.strokePath();

    // The handle: a bright bar across the track at the level.
    const float handleY = margin + trackHeight - filled;
    setColour(context, colourFromSrgb8(0xF2, 0xF4, 0xF8));
    context.fillRoundedRect(margin - 2, std::clamp(handleY - 2, 0.0f, height - 4), trackWidth + 4, 4, 2);

    // The outline of the panel.
    setColour(context, colourFromSrgb8(0x00, 0x00, 0x00, 0.6f));
    context.strokeRoundedRect(0.5f, 0.5f, width - 1, height - 1, 6);
    return gmpi::MpResultOk;
}

void LevelGui::follow(gmpi::MpPointF point)
{
    if (std::isnan(point.y))
        return; // a host's point that is no number moves nothing
    const int32_t level = levelAt(point.y, static_cast<float>(bounds.height()));
    if (level == pinLevel.value)
        return;
    pinLevel.assign(level); // sends it on pin 0
    invalidate();
}

int32_t LevelGui::pointerPressed(int32_t flags, gmpi::MpPointF point)
{
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < static_cast<float>(bounds.width()) &&
                        point.y < static_cast<float>(bounds.height());
    if ((flags & gmpi::MP_POINTER_LEFT) == 0 || !inside)
        return gmpi::MpResultUnsupported;
    captureMouse();
    follow(point);
    return gmpi::MpResultOk;
}

int32_t LevelGui::pointerMoved(int32_t, gmpi::MpPointF point)
{
    if (!hasMouseCapture())
        return gmpi::MpResultUnsupported;
    follow(point);
    return gmpi::MpResultOk;
}

int32_t LevelGui::pointerReleased(int32_t, gmpi::MpPointF point)
{
    if (!hasMouseCapture())
        return gmpi::MpResultUnsupported;
    follow(point);
    releaseMouseCapture();
    return gmpi::MpResultOk;
}
