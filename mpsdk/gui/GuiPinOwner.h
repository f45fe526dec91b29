#pragma once

// The pin table shared by both generations of GUI base classes, and the
// routing of the host's pin traffic to the pins by index.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include <mpsdk/factory/ClassDescription.h>
#include <mpsdk/gui/GuiPinCallback.h>
#include <mpsdk/interfaces/CallConvention.h>

class MpGuiPinBase;

class GuiPinOwner : public gmpi_sdk::DescribesPins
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

    // The pins in the table, ascending by index: kind, direction and name.
    std::vector<gmpi_sdk::PinDescription> describePins() const override;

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

    using PinDirection = gmpi_sdk::PinDirection;

    // registerPin, the same forms on both GUI base generations, called from
    // the concrete class's constructor with its own member handlers: a
    // handler without argument, a handler given the update's tag, no callback
    // (nothing, or nullptr). Without an index the pin takes nextPinIndex().
    // name (UTF-8; "pin N" when none is given) and direction tell a host what
    // the pin is (gmpi::IMpModuleDescription); neither changes what the pin
    // does.
    //
    //   registerPin(pinText, &TextFileGui::onSetText, "pinText");
    //   registerPin(4, pinSaveDone, nullptr, "pinSaveDone", PinDirection::out);
    template <class Derived, class Pin>
    void registerPin(int32_t index, Pin& pin, void (Derived::*handler)(), const char* name = nullptr,
                     PinDirection direction = PinDirection::inOut)
    {
        bindPin(index, pin, makePinCallback(self<Derived>(), handler), name, direction);
    }

    template <class Derived, class Pin>
    void registerPin(int32_t index, Pin& pin, void (Derived::*handler)(int32_t), const char* name = nullptr,
                     PinDirection direction = PinDirection::inOut)
    {
        bindPin(index, pin, makePinCallback(self<Derived>(), handler), name, direction);
    }

    template <class Pin>
    void registerPin(int32_t index, Pin& pin, const char* name = nullptr, PinDirection direction = PinDirection::inOut)
    {
        bindPin(index, pin, nullptr, name, direction);
    }

    template <class Pin>
    void registerPin(int32_t index, Pin& pin, std::nullptr_t, const char* name = nullptr,
                     PinDirection direction = PinDirection::inOut)
    {
        bindPin(index, pin, nullptr, name, direction);
    }

    template <class Derived, class Pin>
        requires(!std::is_integral_v<Pin>)
    void registerPin(Pin& pin, void (Derived::*handler)(), const char* name = nullptr,
                     PinDirection direction = PinDirection::inOut)
    {
        registerPin(nextPinIndex(), pin, handler, name, direction);
    }

    template <class Derived, class Pin>
        requires(!std::is_integral_v<Pin>)
    void registerPin(Pin& pin, void (Derived::*handler)(int32_t), const char* name = nullptr,
                     PinDirection direction = PinDirection::inOut)
    {
        registerPin(nextPinIndex(), pin, handler, name, direction);
    }

    template <class Pin>
        requires(!std::is_integral_v<Pin>)
    void registerPin(Pin& pin, const char* name = nullptr, PinDirection direction = PinDirection::inOut)
    {
        bindPin(nextPinIndex(), pin, nullptr, name, direction);
    }

    template <class Pin>
        requires(!std::is_integral_v<Pin>)
    void registerPin(Pin& pin, std::nullptr_t, const char* name = nullptr, PinDirection direction = PinDirection::inOut)
    {
        bindPin(nextPinIndex(), pin, nullptr, name, direction);
    }

private:
    // The last step of every form: the pin's description, then its entry.
    void bindPin(int32_t index, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallbackImpl> callback, const char* name,
                 PinDirection direction);

    template <class Derived>
    Derived* self()
    {
        static_assert(std::is_base_of_v<GuiPinOwner, Derived>,
                      "a pin handler must be a member of the GUI class that registers it");
        return static_cast<Derived*>(this);
    }
};
