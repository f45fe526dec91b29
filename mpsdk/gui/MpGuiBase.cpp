#include <mpsdk/gui/MpGuiBase.h>

#include <string_view>

#include <mpsdk/factory/HostCallGuard.h>

int32_t MP_STDCALL MpGuiBaseTables::attachHost(gmpi::IMpUnknown* hostObject) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        try
        {
            return connectHost(hostObject);
        }
        catch (const char* text)
        {
            // A host without an interface the object needs is refused with a
            // code: that is the base's answer, not a failure of the module,
            // so nothing is noted for its developer.
            if (text != nullptr && std::string_view(text) == gmpi_sdk::hostInterfacesNotSupported)
                return gmpi::MpResultFail;
            throw;
        }
    });
}

int32_t MpGuiBaseTables::connectHost(gmpi::IMpUnknown* hostObject)
{
    host = nullptr;
    if (hostObject == nullptr)
        throw gmpi_sdk::hostInterfacesNotSupported;

    void* asked = nullptr;
    const int32_t result = hostObject->queryInterface(gmpi::interfaceId<IMpUiHost>, &asked);
    host = static_cast<IMpUiHost*>(asked);
    if (host == nullptr)
        throw gmpi_sdk::hostInterfacesNotSupported;
    return result;
}
