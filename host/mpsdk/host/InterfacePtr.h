#pragma once

// A counted pointer to an interface of a module's object: holds one
// reference, gives it back with release when it ends, and asks the object
// for another interface by type.
//
//   mpsdk::host::InterfacePtr<gmpi::IMpUnknown> object = mpsdk::host::adopt(created);
//   auto gui = object.as<gmpi::IMpUserInterface2B>();   // null unless MpResultOk
//   if (gui) gui->onPinUpdate(0, 0);
//
// adopt takes over a reference the caller holds (what createInstance2 or
// queryInterface handed out); share adds one of its own (addRef).

#include <cstdint>
#include <utility>

#include <mpsdk/interfaces/Query.h>

namespace mpsdk::host
{
template <typename Interface>
class InterfacePtr
{
public:
    InterfacePtr() = default;
    InterfacePtr(const InterfacePtr& other) : pointer(other.pointer)
    {
        if (pointer)
            pointer->addRef();
    }
    InterfacePtr(InterfacePtr&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    InterfacePtr& operator=(InterfacePtr other) noexcept
    {
        std::swap(pointer, other.pointer);
        return *this;
    }
    ~InterfacePtr() { reset(); }

    // Takes over the reference the caller holds on pointer.
    static InterfacePtr adopt(Interface* pointer) noexcept
    {
        InterfacePtr held;
        held.pointer = pointer;
        return held;
    }
    // Adds a reference of its own on pointer.
    static InterfacePtr share(Interface* pointer) noexcept
    {
        if (pointer)
            pointer->addRef();
        return adopt(pointer);
    }

    // Gives the reference back; answers the count release reported (0 when
    // nothing was held).
    int32_t reset() noexcept { return pointer ? std::exchange(pointer, nullptr)->release() : 0; }
    // Hands the reference to the caller.
    Interface* detach() noexcept { return std::exchange(pointer, nullptr); }

    Interface* get() const noexcept { return pointer; }
    Interface* operator->() const noexcept { return pointer; }
    Interface& operator*() const noexcept { return *pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

    // Another interface of the same object, with its own reference; null
    // unless the object answers MpResultOk with a pointer. A pointer the
    // object wrote while answering a failure is given back, not kept.
    template <gmpi::IdentifiedInterface Other>
    InterfacePtr<Other> as() const noexcept
    {
        if (!pointer)
            return {};
        Other* answered = nullptr;
        const int32_t code = gmpi::query(*pointer, answered);
        if (code != gmpi::MpResultOk)
        {
            if (answered)
                answered->release();
            return {};
        }
        return InterfacePtr<Other>::adopt(answered);
    }

private:
    Interface* pointer = nullptr;
};

template <typename Interface>
InterfacePtr<Interface> adopt(Interface* pointer) noexcept
{
    return InterfacePtr<Interface>::adopt(pointer);
}
} // namespace mpsdk::host
