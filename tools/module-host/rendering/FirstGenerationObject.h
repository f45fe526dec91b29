#pragma once

// A first-generation GUI object of the module as a host drives it (the
// drawing bases are of that generation): pin values through
// gmpi::IMpUserInterface, the host handed over through
// gmpi::IMpLegacyInitialization, and whatever further interfaces the
// caller asks for. Every reference taken is given back at the end, the
// creator's last.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/Trace.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
class IMpUserInterface;
class IMpLegacyInitialization;
} // namespace gmpi

namespace module_host
{
class FirstGenerationObject
{
public:
    // Takes over the creator's reference on created. Throws HostError when
    // the object does not answer the first-generation interfaces.
    FirstGenerationObject(gmpi::IMpUnknown* created, Trace& trace);
    ~FirstGenerationObject();
    FirstGenerationObject(const FirstGenerationObject&) = delete;
    FirstGenerationObject& operator=(const FirstGenerationObject&) = delete;

    // The object's Interface, held until releaseAll. Throws HostError
    // "the created object does not answer NAME" (with why) when it does not.
    template <class Interface>
    Interface* ask(const char* nameAndWhy)
    {
        return static_cast<Interface*>(askFor(gmpi::interfaceId<Interface>, nameAndWhy));
    }

    // attachHost; throws HostError unless the object accepts the host.
    void attach(gmpi::IMpUnknown* hostObject);
    // receivePinValue, then onPinUpdate; throws HostError when either fails.
    void deliver(int32_t pinIndex, std::string_view rawValue);
    // onPinUpdate alone; throws HostError when it fails.
    void update(int32_t pinIndex);

    // Gives back every reference the host holds; answers the count the last
    // release reported, 0 when the object is gone.
    int32_t releaseAll();

protected:
    Trace& trace;

private:
    void* askFor(const gmpi::MpGuid& iid, const char* nameAndWhy);

    gmpi::IMpUnknown* created;
    std::vector<gmpi::IMpUnknown*> held; // answered interfaces, each with its reference
    gmpi::IMpUserInterface* pins = nullptr;
    gmpi::IMpLegacyInitialization* initialization = nullptr;
};
} // namespace module_host
