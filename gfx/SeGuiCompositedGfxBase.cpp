/*
 * Adds the composited drawing interface to the GUI base and passes redraw and mouse-capture
 * requests straight to the host interface that connectHost obtains.
 */
#include "SeGuiCompositedGfxBase.h"

#include "RequiredHostInterface.h"
#include "factory/InterfaceQuery.h"

int32_t MP_STDCALL SeGuiCompositedGfxBase::queryInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    using namespace gmpi_sdk;
    // A miss falls through to MpGuiBase, which also answers a null returnInterface with
    // MpResultFail.
    if (returnInterface != nullptr &&
        answerQuery<Answers<gmpi::SE_IID_GRAPHICS_COMPOSITED, ISeGraphicsComposited>>(this, iid, returnInterface) ==
            gmpi::MpResultOk)
        return gmpi::MpResultOk;
    return MpGuiBase::queryInterface(iid, returnInterface);
}

int32_t SeGuiCompositedGfxBase::connectHost(gmpi::IMpUnknown* hostObject)
{
    // Must run first: it throws for a null hostObject, so the query below never sees one. Its
    // result code is dropped.
    MpGuiBase::connectHost(hostObject);
    return gmpi_sdk::queryRequiredHostInterface(hostObject, gmpi::MP_IID_COMPOSITED_GFX_HOST, compositedHost);
}

int32_t SeGuiCompositedGfxBase::invalidate(const MpRect* rect)
{
    return compositedHost->invalidateRect(rect);
}

bool SeGuiCompositedGfxBase::hasMouseCapture()
{
    // Stays 0, meaning no capture, if the host fails without writing it.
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
