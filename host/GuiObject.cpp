/*
 * Drives one created GUI object from the host side and turns its refusals into HostError.
 * Construction queries for IMpUserInterface2B, attach passes the host in, and a value then goes in
 * as receivePinValue followed by onPinUpdate. Two references are in play, one from creation and
 * one from the query, and releaseAll gives both back.
 */
#include <mpsdk/host/GuiObject.h>

#include <cstdint>
#include <string>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Query.h>

namespace mpsdk::host
{
GuiObject::GuiObject(gmpi::IMpUnknown* createdObject) : created(createdObject)
{
    gmpi::IMpUserInterface2B* pointer = nullptr;
    if (gmpi::query(*created, pointer) != gmpi::MpResultOk || !pointer)
    {
        // A destructor does not run after its constructor throws, so the creation reference is
        // given back here.
        created->release();
        throw HostError("the created object does not answer IMpUserInterface2B");
    }
    gui = pointer;
}

GuiObject::~GuiObject()
{
    releaseAll();
}

void GuiObject::attach(gmpi::IMpUnknown* hostObject)
{
    const int32_t answer = gui->attachHost(hostObject);
    if (answer != gmpi::MpResultOk)
        throw HostError("the object refused the host: attachHost answered " + resultText(answer));
}

// If the object refuses the value, receive throws and no update is sent for it.
void GuiObject::deliver(int32_t pinIndex, std::string_view rawValue)
{
    receive(pinIndex, rawValue);
    update(pinIndex);
}

void GuiObject::receive(int32_t pinIndex, std::string_view rawValue)
{
    // A byte count is a signed 32-bit number: a longer value cannot be
    // handed over whole, and is never handed over cut.
    if (rawValue.size() > static_cast<size_t>(INT32_MAX))
        throw HostError("a value of " + std::to_string(rawValue.size()) + " bytes for pin " +
                        std::to_string(pinIndex) + " cannot be handed over: a pin value holds at most " +
                        std::to_string(INT32_MAX) + " bytes");
    const int32_t stored = gui->receivePinValue(pinIndex, 0, static_cast<int32_t>(rawValue.size()), rawValue.data());
    if (stored != gmpi::MpResultOk)
        throw HostError("the object refused a value for pin " + std::to_string(pinIndex) +
                        ": receivePinValue answered " + resultText(stored));
}

void GuiObject::update(int32_t pinIndex)
{
    const int32_t updated = gui->onPinUpdate(pinIndex, 0);
    if (updated != gmpi::MpResultOk)
        throw HostError("the object failed the update of pin " + std::to_string(pinIndex) +
                        ": onPinUpdate answered " + resultText(updated));
}

void GuiObject::pressAndRelease(int32_t pinIndex)
{
    deliver(pinIndex, boolWireForm(true));
    deliver(pinIndex, boolWireForm(false));
}

// Returns the count answered by the last release, 0 when nobody else holds the object. Each
// pointer is nulled after its release, so a second call, such as the destructor's after an
// explicit one, releases nothing and returns 0.
int32_t GuiObject::releaseAll()
{
    int32_t remaining = 0;
    if (gui)
    {
        remaining = gui->release();
        gui = nullptr;
    }
    if (created)
    {
        remaining = created->release();
        created = nullptr;
    }
    return remaining;
}
} // namespace mpsdk::host
