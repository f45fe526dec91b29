#pragma once

// The pin table shared by both generations of GUI base classes, and the
// routing of the host's pin traffic to the pins by index.

#include <cstdint>
#include <map>
#include <type_traits>

#include <mpsdk/gui/GuiPinCallback.h>
#include <mpsdk/interfaces/CallConvention.h>

class MpGuiPinBase;

class GuiPinOwner
{
public:
    // Passes a pin's raw value on to the host; implemented by the GUI bases.
    // The pins call it with the trailing integer 0.
    virtual int32_t MP_STDCALL sendPinValue(int32_t pinIndex, int32_t size, const void* data,
                                            int32_t voice) noexcept = 0;

    // Pin index -> pin, ascending by signed index. The table refers to pins
    // that the concrete GUI class holds as members; it owns none of them.
    std::map<int32_t, MpGuiPinBase*> pins;

    // 0 for an empty table, otherwise the highest index plus 1. When the
    // highest index is already the largest 32-bit value it answers that value
    // again (a registration there then keeps the pin already entered).
    int32_t nextPinIndex() const;

protected:
    GuiPinOwner() = default;
    GuiPinOwner(const GuiPinOwner&) = delete;
    GuiPinOwner& operator=(const GuiPinOwner&) = delete;

    // Not virtual: a GUI object is destroyed through its own class. Empties
    // the table and touches no pin.
    ~GuiPinOwner();

    // The host delivered a raw value for a pin: MpResultFail when no pin has
    // the index or the value is unreadable (a negative byte count, or bytes
    // counted but not given), leaving the pin as it was; else MpResultOk
    // whether the value changed or not.
    int32_t deliverPinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data);

    // The host announced an update of a pin: runs the pin's callback, if it
    // has one, on every call. MpResultFail when no pin has the index.
    int32_t announcePinUpdate(int32_t pinIndex, int32_t tag);

    // registerPin forms shared by both GUI base generations, called from the
    // concrete class's constructor with its own member handlers: a handler
    // without argument, a handler given the update's tag, or no callback.
    template <class Derived, class Pin>
    void registerPin(int32_t index, Pin& pin, void (Derived::*handler)())
    {
        pin.bindToOwner(this, index, makePinCallback(self<Derived>(), handler));
    }

    template <class Derived, class Pin>
    void registerPin(int32_t index, Pin& pin, void (Derived::*handler)(int32_t))
    {
        pin.bindToOwner(this, index, makePinCallback(self<Derived>(), handler));
    }

    template <class Pin>
    void registerPin(int32_t index, Pin& pin)
    {
        pin.bindToOwner(this, index, nullptr);
    }

private:
    template <class Derived>
    Derived* self()
    {
        static_assert(std::is_base_of_v<GuiPinOwner, Derived>,
                      "a pin handler must be a member of the GUI class that registers it");
        return static_cast<Derived*>(this);
    }
};
