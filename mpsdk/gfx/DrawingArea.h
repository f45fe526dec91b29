#pragma once

// The size negotiation both drawing bases answer the same way, over whichever
// interface of Base declares it: the host asks for a preferred size and gives
// the object its rectangle.

#include <cstdint>

#include <mpsdk/gfx/MpGeometry.h>
#include <mpsdk/interfaces/CallConvention.h>
#include <mpsdk/factory/HostCallGuard.h>
#include <mpsdk/interfaces/ResultCodes.h>

template <class Base>
class DrawingArea : public Base
{
public:
    using Base::Base;

    // Each side of the suggestion kept within 15 to 100 pixels, unless a
    // derived class refines sizeFor. A null returnSize, or a hook that
    // raises, answers MpResultFail and writes nothing.
    int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) noexcept final
    {
        if (returnSize == nullptr)
            return gmpi::MpResultFail;
        return gmpi_sdk::guardHostCall([&] {
            *returnSize = sizeFor(suggested);
            return int32_t{gmpi::MpResultOk};
        });
    }

    // Stores the rectangle (an open window is not moved) and tells
    // boundsChanged; a hook that raises answers MpResultFail, the rectangle
    // stored all the same.
    int32_t MP_STDCALL setBounds(MpRect newBounds) noexcept final
    {
        bounds = newBounds;
        return gmpi_sdk::guardHostCall([&] {
            boundsChanged();
            return int32_t{gmpi::MpResultOk};
        });
    }

protected:
    // Hooks for a drawing object that chooses its own size or lays itself
    // out. The defaults: the suggestion clamped to 15 to 100 pixels a side;
    // nothing.
    virtual MpSize sizeFor(MpSize suggested) { return clampDesiredSize(suggested); }
    virtual void boundsChanged() {}

    // The rectangle last given by the host; all 0 until then.
    MpRect bounds;
};
