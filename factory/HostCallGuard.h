#pragma once

// No exception may cross into the host. Every operation the host can call runs
// its body through one of these; an exception is contained here and the
// operation answers MpResultFail (or, for operations without a result, is
// simply dropped), leaving the object usable.

#include <cstdint>

#include "ResultCodes.h"

namespace gmpi_sdk
{
template <class Body>
int32_t guardHostCall(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return gmpi::MpResultFail;
    }
}

template <class Body>
void guardHostCallNoResult(Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
    }
}
} // namespace gmpi_sdk
