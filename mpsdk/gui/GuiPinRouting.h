#pragma once

// The pin routing both GUI generations share, written once over the
// generation's interface table: the host's receivePinValue and onPinUpdate
// reach the pins by index, and the pins' values go out through the host's
// writePinValue.
//
//   Tables  the generation's tables, built with gmpi_sdk::Implements; they
//           declare receivePinValue and onPinUpdate (at different positions
//           in each generation).
//   Host    the host interface the generation takes at attachHost
//           (IMpUiHost or IMpUiHost2); both have writePinValue at position 3.

#include <cstdint>

#include <mpsdk/gui/GuiPinOwner.h>
#include <mpsdk/interfaces/CallConvention.h>
#include <mpsdk/factory/HostCallGuard.h>
#include <mpsdk/interfaces/ResultCodes.h>

template <class Tables, class Host>
class GuiPinRouting : public Tables, public GuiPinOwner
{
public:
    // A raw value for a pin: MpResultFail when no pin has the index, else
    // MpResultOk whether the value changed or not. No callback runs. A failure
    // while storing (out of memory) answers MpResultFail.
    int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size,
                                       const void* data) noexcept final
    {
        return gmpi_sdk::guardHostCall([&] { return deliverPinValue(pinIndex, tag, size, data); });
    }

    // An update of a pin: runs its callback, if any, on every call.
    // MpResultFail when no pin has the index, or when the callback raised (the
    // exception stops here and the object stays usable).
    int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) noexcept final
    {
        return gmpi_sdk::guardHostCall([&] { return announcePinUpdate(pinIndex, tag); });
    }

    // Passes a pin's value on to the host's writePinValue and answers what it
    // answers; MpResultFail while there is no host.
    int32_t MP_STDCALL sendPinValue(int32_t pinIndex, int32_t size, const void* data,
                                    int32_t voice) noexcept final
    {
        if (host == nullptr)
            return gmpi::MpResultFail;
        return host->writePinValue(pinIndex, size, data, voice);
    }

protected:
    // Borrowed for the object's life: never released.
    Host* host = nullptr;
};
