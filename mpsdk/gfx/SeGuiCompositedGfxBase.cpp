#include <mpsdk/gfx/SeGuiCompositedGfxBase.h>

#include <mpsdk/gfx/RequiredHostInterface.h>

int32_t SeGuiCompositedGfxBase::connectHost(gmpi::IMpUnknown* hostObject)
{
    MpGuiBase::connectHost(hostObject);
    return gmpi_sdk::queryRequiredHostInterface(hostObject, compositedHost);
}

int32_t SeGuiCompositedGfxBase::invalidate(const MpRect* rect)
{
    return compositedHost->invalidateRect(rect);
}

bool SeGuiCompositedGfxBase::hasMouseCapture()
{
    int32_t captured = 0;
    compositedHost->getCapture(&captured);
    return captured != 0;
}

int32_t SeGuiCompositedGfxBase::captureMouse()
{
    return compositedHost->setCapture();
}

int32_t SeGuiCompositedGfxBase::releaseMouseCapture()
{
    return compositedHost->releaseCapture();
}
