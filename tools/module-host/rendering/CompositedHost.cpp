#include "CompositedHost.h"

#include <cstring>

#include "HostKit.h"
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/interfaces/HostCallGuard.h>

namespace module_host
{
int32_t MP_STDCALL CompositedHost::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!returnInterface)
        return gmpi::MpResultFail;
    *returnInterface = nullptr;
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
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        if (size < 0 || (size > 0 && data == nullptr))
        {
            trace.line("host: writePinValue(" + std::to_string(pinIndex) + ") with an unreadable value of " +
                       std::to_string(size) + " bytes");
            return gmpi::MpResultFail;
        }
        SentValue value{pinIndex, std::string(static_cast<const char*>(data), static_cast<size_t>(size))};
        trace.line(sentValueText(value));
        sent.push_back(std::move(value));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL CompositedHost::invalidateRect(const MpRect* rect) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        ++invalidateCount;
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

std::string sentValueText(const CompositedHost::SentValue& value)
{
    const std::string pin = "pin " + std::to_string(value.pin) + " ";
    if (value.bytes.size() == 4)
    {
        int32_t number = 0;
        const auto* b = reinterpret_cast<const unsigned char*>(value.bytes.data());
        number = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                      uint32_t{b[3]} << 24);
        return pin + "int " + std::to_string(number);
    }
    if (value.bytes.size() == 1)
        return pin + "bool " + (boolFromWireForm(value.bytes) ? "true" : "false");
    return pin + byteListing(value.bytes);
}
} // namespace module_host
