/*
 * Makes colours from 8-bit levels, by division or by table lookup, and hands them to a drawing
 * context.
 */
#include <mpsdk/gfx/DrawingColour.h>

#include <mpsdk/gfx/ColourTables.h>

MpColour colourFromSrgb8(uint8_t red, uint8_t green, uint8_t blue, float alpha)
{
    constexpr float full = 255.0f;
    return MpColour{red / full, green / full, blue / full, alpha};
}

MpColour colourFromGamma22(uint8_t red, uint8_t green, uint8_t blue, float alpha)
{
    // A uint8_t index is 0 to 255, so it stays within the 256 entries.
    const float* toSrgb = colourTables.gamma22ToSrgbTable;
    return MpColour{toSrgb[red], toSrgb[green], toSrgb[blue], alpha};
}

int32_t setColour(gmpi::IMpDrawingContext& context, const MpColour& colour)
{
    return context.setColour(colour.red, colour.green, colour.blue, colour.alpha);
}
