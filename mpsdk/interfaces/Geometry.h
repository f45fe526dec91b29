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

    // Negative for a rectangle given upside down; a host may give any
    // rectangle, so a side longer than 32 bits hold is kept at the largest
    // (or smallest) 32-bit value instead of overflowing.
    int32_t width() const { return span(left, right); }
    int32_t height() const { return span(top, bottom); }

    static int32_t span(int32_t from, int32_t to)
    {
        const int64_t length = int64_t{to} - int64_t{from};
        return length > INT32_MAX ? INT32_MAX : length < INT32_MIN ? INT32_MIN : static_cast<int32_t>(length);
    }
};

struct MpPoint
{
    int32_t x = 0;
    int32_t y = 0;
};
