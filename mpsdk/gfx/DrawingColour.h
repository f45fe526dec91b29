#pragma once

// Colours as a drawing context takes them (sRGB-encoded, straight alpha,
// each 0 to 1), made from the 8-bit values a module may hold.

#include <cstdint>

#include <mpsdk/interfaces/DrawingContext.h>

struct MpColour
{
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

// 8-bit sRGB levels: i/255 each, no conversion.
MpColour colourFromSrgb8(uint8_t red, uint8_t green, uint8_t blue, float alpha = 1);

// 8-bit levels of a plain gamma-2.2 encoding, re-encoded as sRGB through the
// module's colour tables (gamma22ToSrgbTable).
MpColour colourFromGamma22(uint8_t red, uint8_t green, uint8_t blue, float alpha = 1);

// context.setColour with the colour's four components; its answer.
int32_t setColour(gmpi::IMpDrawingContext& context, const MpColour& colour);
