#pragma once

// Reference counting lives here, once, as mixins that supply addRef and
// release for a class built with Implements (Implements.h): the two halves of
// the one boundary helper.
//
// Counted<Base>: the count starts at 1 (the creator's reference); the release
// that brings it to 0 destroys the object through its virtual destructor.
//
// Counted<Base, LastRelease::keepsObject>: the variant for an object that is a
// member of another (the completion handler inside its file picker) and so
// must never free itself: counted alike, but the count stops at 0 and the
// object stays usable until its owner ends it. The owner may set the count
// back to 1 when it hands the object out anew.
//
// Counted<Base> on a Base that already counts (a class built on a GUI base,
// every one of which counts) adds nothing: the object keeps the one count of
// its base. So a GUI class may be written with or without the wrapper, on
// either generation, and counts the same.
//
// Uncounted<Base>: for objects whose lifetime is fixed by other means (the
// factory, a string lent to the host for one call); both answer 1.
//
// Counts are plain 32-bit integers: every call arrives on the host's GUI
// thread.

#include <cstdint>
#include <utility>

#include <mpsdk/interfaces/CallConvention.h>

namespace gmpi_sdk
{
enum class LastRelease
{
    destroysObject,
    keepsObject,
};

// Whether Base already keeps a count of its own (it is, or derives from, a
// Counted).
template <class Base>
concept CountsItself = requires(const Base& object) { object.currentReferenceCount(); };

template <class Base, LastRelease onLastRelease = LastRelease::destroysObject>
class Counted : public Base
{
public:
    using Base::Base;

    int32_t MP_STDCALL addRef() noexcept override { return ++referenceCount; }

    int32_t MP_STDCALL release() noexcept override
    {
        if constexpr (onLastRelease == LastRelease::keepsObject)
        {
            if (referenceCount > 0)
                --referenceCount;
            return referenceCount;
        }
        else
        {
            const int32_t remaining = --referenceCount;
            if (remaining == 0)
                delete this;
            return remaining;
        }
    }

    int32_t currentReferenceCount() const noexcept { return referenceCount; }

protected:
    // For an object that keeps itself: back to the one reference of its owner.
    void resetReferenceCount() noexcept
        requires(onLastRelease == LastRelease::keepsObject)
    {
        referenceCount = 1;
    }

    int32_t referenceCount = 1;
};

template <class Base>
    requires CountsItself<Base>
class Counted<Base, LastRelease::destroysObject> : public Base
{
public:
    using Base::Base;
};

template <class Base>
class Uncounted : public Base
{
public:
    using Base::Base;
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
};
} // namespace gmpi_sdk
