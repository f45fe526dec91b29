#include <mpsdk/gui/MpGuiBase.h>

#include <mpsdk/factory/HostCallGuard.h>

int32_t MP_STDCALL MpGuiBaseTables::attachHost(gmpi::IMpUnknown* hostObject) noexcept
{
    return gmpi_sdk::guardHostCall([&] { return connectHost(hostObject); });
}

int32_t MpGuiBaseTables::connectHost(gmpi::IMpUnknown* hostObject)
{
    host = nullptr;
    if (hostObject == nullptr)
        throw "host Interfaces not supported";

    void* asked = nullptr;
    const int32_t result = hostObject->queryInterface(gmpi::interfaceId<IMpUiHost>, &asked);
    host = static_cast<IMpUiHost*>(asked);
    if (host == nullptr)
        throw "host Interfaces not supported";
    return result;
}
