#include <mpsdk/gui/MpGuiBase2.h>

#include <mpsdk/factory/HostCallGuard.h>

int32_t MP_STDCALL MpGuiBase2::attachHost(gmpi::IMpUnknown* hostObject) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        // Cleared first, so a repeated attach that fails or throws leaves no earlier host behind.
        host = nullptr;
        if (hostObject == nullptr)
            return gmpi::MpResultUnsupported;

        // Only the pointer decides, not the query's result code.
        void* asked = nullptr;
        hostObject->queryInterface(gmpi::interfaceId<IMpUiHost2>, &asked);
        host = static_cast<IMpUiHost2*>(asked);
        return host != nullptr ? gmpi::MpResultOk : gmpi::MpResultUnsupported;
    });
}
