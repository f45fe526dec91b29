/*
 * Passes the host's drawing and pointer calls to hooks of the same object, inside guardHostCall
 * because an exception leaving these noexcept methods would end the process. The hook's result
 * code goes back as the answer.
 */
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>

#include <mpsdk/factory/HostCallGuard.h>

int32_t MP_STDCALL SeGuiCompositedDrawingBase::draw(gmpi::IMpDrawingContext* context) noexcept
{
    // The hook takes a reference, so null is turned away before the dereference.
    if (context == nullptr)
        return gmpi::MpResultFail;
    return gmpi_sdk::guardHostCall([&] { return drawContent(*context); });
}

int32_t MP_STDCALL SeGuiCompositedDrawingBase::onPointerDown(int32_t flags, float x, float y) noexcept
{
    return gmpi_sdk::guardHostCall([&] { return pointerPressed(flags, gmpi::MpPointF{x, y}); });
}

int32_t MP_STDCALL SeGuiCompositedDrawingBase::onPointerMove(int32_t flags, float x, float y) noexcept
{
    return gmpi_sdk::guardHostCall([&] { return pointerMoved(flags, gmpi::MpPointF{x, y}); });
}

int32_t MP_STDCALL SeGuiCompositedDrawingBase::onPointerUp(int32_t flags, float x, float y) noexcept
{
    return gmpi_sdk::guardHostCall([&] { return pointerReleased(flags, gmpi::MpPointF{x, y}); });
}

int32_t SeGuiCompositedDrawingBase::drawContent(gmpi::IMpDrawingContext&)
{
    return gmpi::MpResultOk;
}

int32_t SeGuiCompositedDrawingBase::pointerPressed(int32_t, gmpi::MpPointF)
{
    // Unlike drawContent, which succeeds with nothing drawn, the default pointer hooks answer that
    // the call is unsupported.
    return gmpi::MpResultUnsupported;
}

int32_t SeGuiCompositedDrawingBase::pointerMoved(int32_t, gmpi::MpPointF)
{
    return gmpi::MpResultUnsupported;
}

int32_t SeGuiCompositedDrawingBase::pointerReleased(int32_t, gmpi::MpPointF)
{
    return gmpi::MpResultUnsupported;
}
