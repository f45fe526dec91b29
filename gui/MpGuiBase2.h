#pragma once

// Second-generation GUI base class. The object answers
// gmpi::IMpUserInterface2 and gmpi::IMpUserInterface2B with one table and
// takes its host through that table's attachHost. addRef and release come
// from the concrete class (gmpi_sdk::Counted<...>).

#include <cstddef>
#include <cstdint>

#include "GuiPinCallback.h"
#include "GuiPinOwner.h"
#include "MpGuiPin.h"
#include "../factory/HostInterfaces.h"
#include "../factory/IMpUserInterface.h"

class MpGuiBase2 : public gmpi::IMpUserInterface2B, public GuiPinOwner
{
public:
    virtual ~MpGuiBase2() = default;

    // gmpi::IMpUnknown, gmpi::IMpUserInterface2 and gmpi::IMpUserInterface2B
    // all give the object as gmpi::IMpUserInterface2B.
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) override;

    // Takes IMpUiHost2 from the host object into host (borrowed, never
    // released): MpResultOk when present afterwards, else
    // MpResultUnsupported, whatever the host's query answered. No host object
    // leaves no host and answers MpResultUnsupported.
    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* hostObject) override;

    int32_t MP_STDCALL reservedE() override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data) override;
    int32_t MP_STDCALL reservedF() override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedG() override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedH() override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedI() override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) override;

    // Writes to the host's IMpUiHost2; MpResultFail while there is none.
    int32_t MP_STDCALL sendPinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) override;

protected:
    // registerPin forms, called from the concrete class's constructor with its
    // own member handlers. Without an index the pin takes nextPinIndex().
    using GuiPinOwner::registerPin;
    void registerPin(int32_t index, MpGuiPinBase& pin, std::nullptr_t) { GuiPinOwner::registerPin(index, pin); }

    template <class Derived>
    void registerPin(MpGuiPinBase& pin, void (Derived::*handler)())
    {
        registerPin(nextPinIndex(), pin, handler);
    }

    void registerPin(MpGuiPinBase& pin) { registerPin(nextPinIndex(), pin); }
    void registerPin(MpGuiPinBase& pin, std::nullptr_t) { registerPin(pin); }

    IMpUiHost2* host = nullptr;
};
