#pragma once

// The size negotiation both drawing bases answer the same way, over whichever
// interface of Base declares it: the host asks for a preferred size and gives
// the object its rectangle.

#include <cstdint>

#include <mpsdk/gfx/MpGeometry.h>
#include <mpsdk/interfaces/CallConvention.h>
#include <mpsdk/interfaces/ResultCodes.h>

template <class Base>
class DrawingArea : public Base
{
public:
    using Base::Base;

    // Each side of the suggestion kept within 15 to 100 pixels.
    int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) noexcept final
    {
        if (returnSize == nullptr)
            return gmpi::MpResultFail;
        *returnSize = clampDesiredSize(suggested);
        return gmpi::MpResultOk;
    }

    // Stores the rectangle; an open window is not moved.
    int32_t MP_STDCALL setBounds(MpRect newBounds) noexcept final
    {
        bounds = newBounds;
        return gmpi::MpResultOk;
    }

protected:
    // The rectangle last given by the host; all 0 until then.
    MpRect bounds;
};
