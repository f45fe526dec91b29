#pragma once

// Reference counting lives here, once, as two mixins that supply addRef and
// release for a class derived from one or more interfaces.
//
// Counted<Base>: the count starts at 1 (the creator's reference); the release
// that brings it to 0 destroys the object through its virtual destructor.
// Uncounted<Base>: for objects whose lifetime is fixed by other means (the
// factory, a string lent to the host for one call); both answer 1.
//
// Counts are plain 32-bit integers: every call arrives on the host's GUI
// thread.

#include <cstdint>
#include <utility>

#include "CallConvention.h"

namespace gmpi_sdk
{
template <class Base>
class Counted : public Base
{
public:
    using Base::Base;

    int32_t MP_STDCALL addRef() override { return ++referenceCount; }

    int32_t MP_STDCALL release() override
    {
        const int32_t remaining = --referenceCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    int32_t currentReferenceCount() const { return referenceCount; }

protected:
    int32_t referenceCount = 1;
};

template <class Base>
class Uncounted : public Base
{
public:
    using Base::Base;
    int32_t MP_STDCALL addRef() override { return 1; }
    int32_t MP_STDCALL release() override { return 1; }
};
} // namespace gmpi_sdk
