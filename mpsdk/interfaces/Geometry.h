#pragma once

// The plain geometry the drawing interfaces exchange with the host: sizes, the
// object's rectangle and mouse positions, all in signed 32-bit pixels.

#include <cstdint>

struct MpSize
{
    int32_t width = 0;
    int32_t height = 0;
};

// The field order is the order in which the host lays out the rectangle.
struct MpRect
{
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct MpPoint
{
    int32_t x = 0;
    int32_t y = 0;
};
