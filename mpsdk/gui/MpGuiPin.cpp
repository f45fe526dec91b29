#include <mpsdk/gui/MpGuiPin.h>

#include <utility>

#include <mpsdk/factory/ModuleDiagnostics.h>

void MpGuiPinBase::bindToOwner(GuiPinOwner* newOwner, int32_t newIndex,
                               std::unique_ptr<IGuiPinCallbackImpl> newCallback)
{
    // A pin registered before is withdrawn from the entry it holds, so the
    // table never reaches it under an index it no longer has.
    if (owner != nullptr)
    {
        const auto previous = owner->pins.find(index);
        if (previous != owner->pins.end() && previous->second == this)
            owner->pins.erase(previous);
    }

    index = newIndex;
    owner = newOwner;
    callback = std::move(newCallback);

    // The first pin registered under an index keeps it; a second one is
    // refused, and the refusal is kept for the developer.
    if (owner != nullptr && !owner->pins.emplace(index, this).second)
        gmpi_sdk::notePinIndexTaken(index);
}
