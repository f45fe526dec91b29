#include <mpsdk/gui/GuiPinOwner.h>

#include <limits>
#include <utility>

#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/interfaces/ResultCodes.h>

GuiPinOwner::~GuiPinOwner()
{
    pins.clear();
}

int32_t GuiPinOwner::nextPinIndex() const
{
    if (pins.empty())
        return 0;
    const int32_t highest = pins.rbegin()->first;
    return highest == std::numeric_limits<int32_t>::max() ? highest : highest + 1;
}

int32_t GuiPinOwner::deliverPinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data)
{
    const auto found = pins.find(pinIndex);
    if (found == pins.end())
        return gmpi::MpResultFail;
    // A negative count, or a positive count without bytes, delivers nothing:
    // the pin keeps its value and the host hears of the failure.
    if (size < 0 || (size > 0 && data == nullptr))
        return gmpi::MpResultFail;
    found->second->storeRawValue(tag, size, data);
    return gmpi::MpResultOk;
}

int32_t GuiPinOwner::announcePinUpdate(int32_t pinIndex, int32_t tag)
{
    const auto found = pins.find(pinIndex);
    if (found == pins.end())
        return gmpi::MpResultFail;
    if (found->second->callback)
        found->second->callback->invoke(tag);
    return gmpi::MpResultOk;
}

void GuiPinOwner::bindPin(int32_t index, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallbackImpl> callback,
                          const char* name, PinDirection direction)
{
    pin.name = name != nullptr ? name : "";
    pin.direction = direction;
    pin.bindToOwner(this, index, std::move(callback));
}

std::vector<gmpi_sdk::PinDescription> GuiPinOwner::describePins() const
{
    std::vector<gmpi_sdk::PinDescription> described;
    described.reserve(pins.size());
    for (const auto& [pinIndex, pin] : pins)
        described.push_back({pinIndex, pin->kindCode(), pin->direction,
                             pin->name.empty() ? gmpi_sdk::defaultPinName(pinIndex) : pin->name});
    return described;
}
