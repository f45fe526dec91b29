/*
 * Extends the base hand-over with a query for windowHost2, failing by exception without it.
 */
#include <mpsdk/gfx/SeGuiWindowsGfxBase.h>

#include <mpsdk/gfx/RequiredHostInterface.h>

int32_t SeGuiWindowsGfxBase::connectHost(gmpi::IMpUnknown* hostObject)
{
    MpGuiWindowsGfxBase::connectHost(hostObject);
    return gmpi_sdk::queryRequiredHostInterface(hostObject, windowHost2);
}
