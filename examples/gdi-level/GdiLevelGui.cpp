/*
 * The pin holds the only copy of the level: a pin update just asks for a repaint, and a drag turns
 * the pointer's height into a level, stores it in the pin and asks for the same repaint. Painting
 * then reads the pin back. Mouse capture doubles as the drag state, taken on press, tested on move
 * and given up on release.
 */
#include "GdiLevelGui.h"

#include <algorithm>

#include <mpsdk/factory/MpFactory.h>

namespace
{
// Runs while the library loads: the factory can create the class from then on.
const auto registration = gmpi_sdk::ClassRegistration::of<GdiLevelGui>(2, u"Orvik-GDI Level");

void fill(HDC deviceContext, RECT area, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(deviceContext, &area, brush);
    DeleteObject(brush);
}
} // namespace

GdiLevelGui::GdiLevelGui()
{
    registerPin(levelPin, pinLevel, &GdiLevelGui::onLevel, "pinLevel");
}

void GdiLevelGui::onLevel()
{
    invalidate(); // nothing while no window is open
}

int32_t GdiLevelGui::onPaint(HDC deviceContext)
{
    RECT client{};
    GetClientRect(windowHandle, &client);
    fill(deviceContext, client, RGB(0x26, 0x2A, 0x33));

    RECT track{client.left + margin, client.top + margin, client.right - margin, client.bottom - margin};
    if (track.right <= track.left || track.bottom <= track.top)
        return 0;
    fill(deviceContext, track, RGB(0x11, 0x13, 0x18));

    // Limits the drawing only; an out-of-range pin value stays as it arrived.
    const int32_t level = std::clamp(pinLevel.value, 0, 100);
    RECT filled = track;
    // Measured up from the bottom: a track from 4 to 104 at level 25 fills from 79.
    filled.top = track.bottom - (track.bottom - track.top) * level / 100;
    fill(deviceContext, filled, RGB(0x3F, 0xC1, 0x7A));

    RECT handle{track.left - 2, filled.top - 2, track.right + 2, filled.top + 2};
    fill(deviceContext, handle, RGB(0xF2, 0xF4, 0xF8));
    return 0;
}

void GdiLevelGui::follow(MpPoint point)
{
    RECT client{};
    GetClientRect(windowHandle, &client);
    const auto track = static_cast<int32_t>(client.bottom - client.top) - 2 * margin;
    if (track <= 0)
        return;
    // Inverse of the painting: with a client 108 high, y 79 gives (108 - 4 - 79) * 100 / 100 = 25.
    // A captured pointer can leave the window, hence the clamp.
    const int32_t level = std::clamp((static_cast<int32_t>(client.bottom) - margin - point.y) * 100 / track, 0, 100);
    if (level == pinLevel.value)
        return;
    pinLevel.assign(level); // sends it on pin 0
    invalidate();
}

int32_t GdiLevelGui::onLeftButtonDown(uint32_t, MpPoint point)
{
    captureMouse();
    follow(point);
    return 0;
}

int32_t GdiLevelGui::onMouseMove(uint32_t, MpPoint point)
{
    if (hasMouseCapture())
        follow(point);
    return 0;
}

int32_t GdiLevelGui::onLeftButtonUp(uint32_t, MpPoint point)
{
    if (hasMouseCapture())
    {
        follow(point);
        releaseMouseCapture();
    }
    return 0;
}
