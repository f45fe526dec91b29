// The library's one export: hands out the factory. The build compiles this
// source into every module, so the export can never be left behind by a
// linker that drops unreferenced objects of a static library.

#include <mpsdk/factory/HostCallGuard.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/factory/MpFactory.h>

int32_t MP_STDCALL MP_GetFactory(void** returnInterface) noexcept
{
    // Creating the factory allocates on some standard libraries; nothing may
    // escape into the host.
    if (returnInterface == nullptr)
        return gmpi::MpResultFail;
    *returnInterface = nullptr;
    return gmpi_sdk::guardHostCall(
        [&] { return gmpi_sdk::getFactory().queryInterface(gmpi::MP_IID_UNKNOWN, returnInterface); });
}
