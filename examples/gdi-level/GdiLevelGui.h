#pragma once

// "Orvik-GDI Level": a vertical level in a child window of its own, painted
// with GDI (Windows only). Its int pin 0 holds a level from 0 to 100, drawn
// as a bar filled from the bottom; a drag with the left button sets the
// level under the pointer and sends it on pin 0. An example of a module on
// the windowed drawing base.

#include <cstdint>

#include <mpsdk/gfx/MpGuiWindowsGfxBase.h>
#include <mpsdk/gui/MpGuiPin.h>

class GdiLevelGui final : public MpGuiWindowsGfxBase
{
public:
    static constexpr int32_t levelPin = 0; // int, in and out: 0 to 100
    static constexpr int32_t margin = 4;   // pixels around the track

    GdiLevelGui();

protected:
    int32_t onPaint(HDC deviceContext) override;
    int32_t onLeftButtonDown(uint32_t flags, MpPoint point) override;
    int32_t onMouseMove(uint32_t flags, MpPoint point) override;
    int32_t onLeftButtonUp(uint32_t flags, MpPoint point) override;

private:
    void onLevel();
    // Sets the level under the point; sends and repaints when it changed.
    void follow(MpPoint point);

    MpGuiPin<int> pinLevel;
};
