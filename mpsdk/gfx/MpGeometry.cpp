/*
 * Limits width and height independently, so a suggested 200 by 10 becomes 100 by 15.
 */
#include <mpsdk/gfx/MpGeometry.h>

#include <algorithm>

namespace
{
constexpr int32_t smallestSide = 15;
constexpr int32_t largestSide = 100;
} // namespace

MpSize clampDesiredSize(MpSize suggested)
{
    return {std::clamp(suggested.width, smallestSide, largestSide),
            std::clamp(suggested.height, smallestSide, largestSide)};
}
