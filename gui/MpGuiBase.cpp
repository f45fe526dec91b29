/*
 * Routes host calls into a first-generation GUI object and pin writes back out to the host. Calls
 * that may reach derived code run inside guardHostCall, so an exception does not cross into the
 * host. attachHost fills host through the virtual connectHost, and sendPinValue depends on that
 * pointer.
 */
#include "MpGuiBase.h"

#include "factory/HostCallGuard.h"
#include "factory/InterfaceQuery.h"

int32_t MP_STDCALL MpGuiBaseTables::queryInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MpResultFail;
    using namespace gmpi;
    return gmpi_sdk::answerQuery<gmpi_sdk::Answers<MP_IID_UNKNOWN, IMpUserInterface>,
                                 gmpi_sdk::Answers<MP_IID_GUI_PLUGIN, IMpUserInterface>,
                                 gmpi_sdk::Answers<MP_IID_LEGACY_INITIALIZATION, IMpLegacyInitialization>>(
        this, iid, returnInterface);
}

int32_t MP_STDCALL MpGuiBaseTables::receivePinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data)
{
    return gmpi_sdk::guardHostCall([&] { return deliverPinValue(pinIndex, tag, size, data); });
}

int32_t MP_STDCALL MpGuiBaseTables::onPinUpdate(int32_t pinIndex, int32_t tag)
{
    return gmpi_sdk::guardHostCall([&] { return announcePinUpdate(pinIndex, tag); });
}

int32_t MP_STDCALL MpGuiBaseTables::attachHost(gmpi::IMpUnknown* hostObject)
{
    return gmpi_sdk::guardHostCall([&] { return connectHost(hostObject); });
}

int32_t MpGuiBaseTables::connectHost(gmpi::IMpUnknown* hostObject)
{
    // Cleared before anything can throw, so a failed second attach does not leave the previous
    // host in use.
    host = nullptr;
    if (hostObject == nullptr)
        throw "host Interfaces not supported";

    void* asked = nullptr;
    const int32_t result = hostObject->queryInterface(gmpi::MP_IID_UI_HOST, &asked);
    host = static_cast<IMpUiHost*>(asked);
    // The pointer decides, not result: a failure code that comes with a non-null pointer keeps
    // host and is still returned to the caller.
    if (host == nullptr)
        throw "host Interfaces not supported";
    return result;
}

int32_t MP_STDCALL MpGuiBaseTables::sendPinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice)
{
    if (host == nullptr)
        return gmpi::MpResultFail;
    return host->writePinValue(pinIndex, size, data, voice);
}
