#pragma once

// The host object of a composited drawing object: IMpUiHost for the values
// the object sends, IMpCompositedGfxHost for its redraw and pointer requests.
// It lives for the whole run; the object borrows it, so its count is kept
// but never ends its life.

#include <cstdint>
#include <string>
#include <vector>

#include "HostKit.h"
#include "SentValues.h"
#include <mpsdk/host/Trace.h>
#include <mpsdk/interfaces/Interfaces.h>

namespace module_host
{
class CompositedHost final : public IMpUiHost, public IMpCompositedGfxHost
{
public:
    explicit CompositedHost(Trace& callTrace) : trace(callTrace), values(callTrace) {}
    CompositedHost(const CompositedHost&) = delete;
    CompositedHost& operator=(const CompositedHost&) = delete;

    gmpi::IMpUnknown* asUnknown() { return static_cast<IMpUiHost*>(this); }

    // Every value the object sent.
    SentValues& sentValues() { return values; }
    int32_t invalidations() const { return invalidateCount; }
    bool captured() const { return holdsCapture; }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override { return ++referenceCount; }
    int32_t MP_STDCALL release() noexcept override { return --referenceCount; }

    // IMpUiHost
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;

    // IMpCompositedGfxHost
    int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept override;
    int32_t MP_STDCALL getCapture(int32_t* isCaptured) noexcept override;
    int32_t MP_STDCALL setCapture() noexcept override;
    int32_t MP_STDCALL releaseCapture() noexcept override;

private:
    Trace& trace;
    int32_t referenceCount = 1;
    SentValues values;
    int32_t invalidateCount = 0;
    bool holdsCapture = false;
};

} // namespace module_host
