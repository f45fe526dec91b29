// The library's one export: hands out the factory.

#include "CallConvention.h"
#include "HostCallGuard.h"
#include "MpFactory.h"

MP_EXPORT int32_t MP_STDCALL MP_GetFactory(void** returnInterface)
{
    // Creating the factory allocates on some standard libraries; nothing may
    // escape into the host.
    *returnInterface = nullptr;
    return gmpi_sdk::guardHostCall(
        [&] { return gmpi_sdk::getFactory().queryInterface(gmpi::MP_IID_UNKNOWN, returnInterface); });
}
