#pragma once

// "Orvik-Level": a vertical level control drawn by the host. Its int pin 0
// holds a level from 0 to 100, drawn as a bar filled from the bottom; a drag
// with the left button sets the level under the pointer and sends it on
// pin 0. An example of a module on the composited drawing base.

#include <cstdint>

#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>
#include <mpsdk/gui/MpGuiPin.h>

class LevelGui final : public SeGuiCompositedDrawingBase
{
public:
    static constexpr int32_t levelPin = 0; // int, in and out: 0 to 100
    static constexpr float margin = 4;     // pixels around the track

    LevelGui();

    // The level under a point at height y of a control height pixels high:
    // 100 at the top of the track, 0 at its bottom, kept within 0 to 100
    // (0 when either is no number: a drag to such a point moves nothing).
    static int32_t levelAt(float y, float height);

protected:
    // Wants to be narrow and tall: the host's suggestion kept within 24 to
    // 400 pixels wide and 48 to 400 high.
    MpSize sizeFor(MpSize suggested) override;
    int32_t drawContent(gmpi::IMpDrawingContext& context) override;
    int32_t pointerPressed(int32_t flags, gmpi::MpPointF point) override;
    int32_t pointerMoved(int32_t flags, gmpi::MpPointF point) override;
    int32_t pointerReleased(int32_t flags, gmpi::MpPointF point) override;

private:
    void onLevel();
    // Sets the level under the point; sends and redraws when it changed.
    void follow(gmpi::MpPointF point);

    MpGuiPin<int> pinLevel;
};
