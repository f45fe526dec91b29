#pragma once

// The change callbacks of pins: a handler of the GUI object that an
// onPinUpdate for the pin runs. A pin owns its callback object.

#include <cstdint>
#include <memory>

class IGuiPinCallbackImpl
{
public:
    virtual ~IGuiPinCallbackImpl() = default;
    virtual void invoke(int32_t tag) = 0;
};

// Calls a handler without argument on the GUI object; the tag is dropped.
// B is the class that declares the handler (the concrete GUI class), so the
// member pointer is kept exactly as given, never converted to another class's.
template <class B>
class IGuiPinCallback final : public IGuiPinCallbackImpl
{
public:
    using Handler = void (B::*)();

    IGuiPinCallback(B* object, Handler memberHandler) : target(object), handler(memberHandler) {}

    void invoke(int32_t /*tag*/) override { (target->*handler)(); }

    B* target;
    Handler handler;
};

// Calls a handler on the GUI object with the tag of the update.
template <class B>
class IGuiPinCallbackIndexed final : public IGuiPinCallbackImpl
{
public:
    using Handler = void (B::*)(int32_t);

    IGuiPinCallbackIndexed(B* object, Handler memberHandler) : target(object), handler(memberHandler) {}

    void invoke(int32_t tag) override { (target->*handler)(tag); }

    B* target;
    Handler handler;
};

// The callback for a registration: none when no handler is given.
template <class B>
std::unique_ptr<IGuiPinCallbackImpl> makePinCallback(B* target, void (B::*handler)())
{
    if (handler == nullptr)
        return nullptr;
    return std::make_unique<IGuiPinCallback<B>>(target, handler);
}

template <class B>
std::unique_ptr<IGuiPinCallbackImpl> makePinCallback(B* target, void (B::*handler)(int32_t))
{
    if (handler == nullptr)
        return nullptr;
    return std::make_unique<IGuiPinCallbackIndexed<B>>(target, handler);
}
