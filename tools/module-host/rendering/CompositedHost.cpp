/*
 * Answers a drawing object's calls back to its host by recording them. Pin values go into values,
 * redraw requests raise a counter, and the capture calls flip one flag that getCapture reads back.
 * Nothing is repainted or captured here: the owner reads the record through the accessors, and the
 * trace shows the calls as they come.
 */
#include "CompositedHost.h"

#include "HostKit.h"
#include <mpsdk/interfaces/HostCallGuard.h>

namespace module_host
{
int32_t MP_STDCALL CompositedHost::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!returnInterface)
        return gmpi::MpResultFail;
    *returnInterface = nullptr;
    // Each cast picks the base whose method table the caller expects. The unknown and the UI host
    // identifiers give the same pointer as asUnknown, so comparing identities works.
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_UI_HOST)
        *returnInterface = static_cast<IMpUiHost*>(this);
    else if (iid == gmpi::MP_IID_COMPOSITED_GFX_HOST)
        *returnInterface = static_cast<IMpCompositedGfxHost*>(this);
    else
        return gmpi::MpResultUnsupported;
    addRef();
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL CompositedHost::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    return gmpi_sdk::guardHostCall([&] { return values.write(pinIndex, size, data); });
}

int32_t MP_STDCALL CompositedHost::invalidateRect(const MpRect* rect) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        ++invalidateCount;
        // The count is raised before this test, so it is right with tracing off, when no text is
        // built.
        if (trace.on())
            trace.line(rect ? "host: invalidateRect(top " + std::to_string(rect->top) + ", bottom " +
                                  std::to_string(rect->bottom) + ", left " + std::to_string(rect->left) +
                                  ", right " + std::to_string(rect->right) + ")"
                            : std::string("host: invalidateRect(whole surface)"));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL CompositedHost::getCapture(int32_t* isCaptured) noexcept
{
    if (!isCaptured)
        return gmpi::MpResultFail;
    *isCaptured = holdsCapture ? 1 : 0;
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL CompositedHost::setCapture() noexcept
{
    holdsCapture = true;
    trace.line("host: setCapture");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL CompositedHost::releaseCapture() noexcept
{
    holdsCapture = false;
    trace.line("host: releaseCapture");
    return gmpi::MpResultOk;
}

} // namespace module_host
