// The library's one export: hands out the factory.

#include "CallConvention.h"
#include "MpFactory.h"

MP_EXPORT int32_t MP_STDCALL MP_GetFactory(void** returnInterface)
{
    return gmpi_sdk::getFactory().queryInterface(gmpi::MP_IID_UNKNOWN, returnInterface);
}
