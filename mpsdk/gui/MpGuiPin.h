#pragma once

// Typed pins: a value shared with the host. The host delivers raw values
// (storeRawValue) and announces updates (the pin's callback runs); assigning
// a different value sends its raw form to the host through the owner.

#include <cstdint>
#include <memory>
#include <string>

#include <mpsdk/gui/GuiPinCallback.h>
#include <mpsdk/gui/GuiPinOwner.h>
#include <mpsdk/gui/PinRawForm.h>

class MpGuiPinBase
{
public:
    MpGuiPinBase() = default;
    MpGuiPinBase(const MpGuiPinBase&) = delete;
    MpGuiPinBase& operator=(const MpGuiPinBase&) = delete;

    // Destroys the callback with the pin.
    virtual ~MpGuiPinBase() = default;

    // Stores a raw value delivered by the host (tag unused); answers true when
    // the value changed. A negative count, or a positive count without bytes,
    // delivers nothing: the value stays and the answer is false.
    virtual bool storeRawValue(int32_t tag, int32_t size, const void* data) = 0;

    // The kind's constant code (text 1, bool 4, int 8).
    virtual int32_t kindCode() const = 0;

    // The last step of every registration: records owner, index and callback
    // and enters the pin in the owner's table unless the index is taken (the
    // first pin registered under an index keeps it). Registering the pin
    // again replaces its callback (the old one is destroyed) and withdraws
    // the pin's own entry under its former index, so it is reached under one
    // index only.
    void bindToOwner(GuiPinOwner* newOwner, int32_t newIndex, std::unique_ptr<IGuiPinCallbackImpl> newCallback);

    int32_t index = -1;
    GuiPinOwner* owner = nullptr;
    std::unique_ptr<IGuiPinCallbackImpl> callback;

    // What a host is told of the pin (gmpi::IMpModuleDescription), set by
    // registerPin: its name (UTF-8, empty: "pin N") and which way its values go.
    std::string name;
    gmpi_sdk::PinDirection direction = gmpi_sdk::PinDirection::inOut;
};

template <class T>
class MpGuiPin : public MpGuiPinBase
{
    static_assert(isPinKind<T>, "MpGuiPin<T>: a pin holds one of the kinds bool, int or std::u16string "
                                "(MpGuiPin<bool>, MpGuiPin<int>, StringGuiPin for text); no other kind exists");

public:
    using RawForm = PinRawForm<T>;

    bool storeRawValue(int32_t /*tag*/, int32_t size, const void* data) override
    {
        if (size < 0 || (size > 0 && data == nullptr))
            return false;
        return RawForm::store(value, size, static_cast<const unsigned char*>(data));
    }

    int32_t kindCode() const override { return RawForm::kindCode; }

    // The raw form of the value; the bytes stay valid until the value changes.
    virtual int32_t rawByteCount() const { return RawForm::byteCount(value); }
    virtual const void* rawBytes() const { return RawForm::bytes(value); }

    virtual int32_t reservedQuery() const { return 0; }

    // Stores and transmits v when it differs from the value.
    void assign(const T& v)
    {
        if (v == value)
            return;
        value = v;
        transmit();
    }

    // Sends the raw form of the value under the pin's index. A pin that was
    // never registered has nowhere to send and sends nothing; a value its
    // raw form cannot carry whole is not sent cut, but not at all.
    void transmit()
    {
        if (owner != nullptr && RawForm::carriedWhole(value))
            owner->sendPinValue(index, rawByteCount(), rawBytes(), 0);
    }

    T value{};
};
