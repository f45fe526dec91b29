/*
 * Holds the references to one created object and passes pins and host to it. askFor is the one way
 * to get an interface, and it notes each in held, so releaseAll can give them all back. Refusals
 * by the object become HostError. After releaseAll the interface pointers are null, so attach,
 * deliver and update must come before it.
 */
#include "FirstGenerationObject.h"

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>

namespace module_host
{
FirstGenerationObject::FirstGenerationObject(gmpi::IMpUnknown* created, Trace& trace) : trace(trace), created(created)
{
    try
    {
        pins = ask<gmpi::IMpUserInterface>("IMpUserInterface (it is no first-generation drawing object)");
        initialization = ask<gmpi::IMpLegacyInitialization>("IMpLegacyInitialization");
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the references
        // are given back here.
        releaseAll();
        throw;
    }
}

FirstGenerationObject::~FirstGenerationObject()
{
    releaseAll();
}

void* FirstGenerationObject::askFor(const gmpi::MpGuid& iid, const char* nameAndWhy)
{
    void* pointer = nullptr;
    if (created == nullptr || created->queryInterface(iid, &pointer) != gmpi::MpResultOk || !pointer)
        throw HostError(std::string("the created object does not answer ") + nameAndWhy);
    // The untyped pointer is read as an IMpUnknown here and as the asked interface in ask, so each
    // interface must begin with its IMpUnknown part.
    held.push_back(static_cast<gmpi::IMpUnknown*>(pointer));
    return pointer;
}

void FirstGenerationObject::attach(gmpi::IMpUnknown* hostObject)
{
    const int32_t answer = initialization->attachHost(hostObject);
    if (answer != gmpi::MpResultOk)
        throw HostError("the object refused the host: attachHost answered " + resultText(answer));
}

void FirstGenerationObject::deliver(int32_t pinIndex, std::string_view rawValue)
{
    const int32_t stored = pins->receivePinValue(pinIndex, 0, static_cast<int32_t>(rawValue.size()), rawValue.data());
    if (stored != gmpi::MpResultOk)
        throw HostError("the object refused a value for pin " + std::to_string(pinIndex) +
                        ": receivePinValue answered " + resultText(stored));
    // Reached only when the value was accepted, so a refused value is never announced.
    update(pinIndex);
}

void FirstGenerationObject::update(int32_t pinIndex)
{
    const int32_t updated = pins->onPinUpdate(pinIndex, 0);
    if (updated != gmpi::MpResultOk)
        throw HostError("the object failed the update of pin " + std::to_string(pinIndex) +
                        ": onPinUpdate answered " + resultText(updated));
}

int32_t FirstGenerationObject::releaseAll()
{
    int32_t remaining = 0;
    // Newest first, with the creator's reference after the loop, so the answer comes from the last
    // release made.
    for (; !held.empty(); held.pop_back())
        remaining = held.back()->release();
    // With held empty and created null, a second call releases nothing and answers 0; the
    // destructor can therefore follow an explicit releaseAll.
    pins = nullptr;
    initialization = nullptr;
    if (created)
    {
        remaining = created->release();
        created = nullptr;
    }
    return remaining;
}
} // namespace module_host
