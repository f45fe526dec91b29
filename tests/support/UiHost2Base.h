#pragma once

// The IMpUiHost2 operations a module never calls (positions 4 to 9), answered
// as unsupported, so test hosts write only the operations they script.

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace testing_host
{
class UiHost2Base : public IMpUiHost2
{
public:
    int32_t MP_STDCALL hostOperation4() noexcept override { return gmpi::MpResultUnsupported; }
    int32_t MP_STDCALL hostOperation5() noexcept override { return gmpi::MpResultUnsupported; }
    int32_t MP_STDCALL hostOperation6() noexcept override { return gmpi::MpResultUnsupported; }
    int32_t MP_STDCALL hostOperation7() noexcept override { return gmpi::MpResultUnsupported; }
    int32_t MP_STDCALL hostOperation8() noexcept override { return gmpi::MpResultUnsupported; }
    int32_t MP_STDCALL hostOperation9() noexcept override { return gmpi::MpResultUnsupported; }

protected:
    ~UiHost2Base() = default;
};
} // namespace testing_host
