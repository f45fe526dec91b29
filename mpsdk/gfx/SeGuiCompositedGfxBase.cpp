/*
 * Fetches the composited host at hand-over and forwards redraw and mouse capture requests to it,
 * each behind a null check because compositedHost stays null until a hand-over succeeds.
 */
#include <mpsdk/gfx/SeGuiCompositedGfxBase.h>

#include <mpsdk/gfx/RequiredHostInterface.h>

int32_t SeGuiCompositedGfxBase::connectHost(gmpi::IMpUnknown* hostObject)
{
    // Must come first: it throws on a null hostObject, which the query below would otherwise
    // dereference.
    MpGuiBase::connectHost(hostObject);
    return gmpi_sdk::queryRequiredHostInterface(hostObject, compositedHost);
}

int32_t SeGuiCompositedGfxBase::invalidate(const MpRect* rect)
{
    if (compositedHost == nullptr)
        return gmpi::MpResultFail;
    return compositedHost->invalidateRect(rect);
}

bool SeGuiCompositedGfxBase::hasMouseCapture()
{
    if (compositedHost == nullptr)
        return false;
    // Stays 0, read as not captured, if getCapture writes nothing.
    int32_t captured = 0;
    compositedHost->getCapture(&captured);
    return captured != 0;
}

int32_t SeGuiCompositedGfxBase::captureMouse()
{
    if (compositedHost == nullptr)
        return gmpi::MpResultFail;
    return compositedHost->setCapture();
}

int32_t SeGuiCompositedGfxBase::releaseMouseCapture()
{
    if (compositedHost == nullptr)
        return gmpi::MpResultFail;
    return compositedHost->releaseCapture();
}
