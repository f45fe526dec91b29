#pragma once

// The IMpUiHost2 operations no module calls (positions 4 to 9), answered
// with MpResultFail, so a host (module-host's, the validator's, a test's)
// writes only the operations it carries out. MpResultFail is the code of an
// operation an object does not carry out; MpResultUnsupported says that an
// identifier is not answered, a class not made or a host interface missing.

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace mpsdk::host
{
class UiHost2Defaults : public IMpUiHost2
{
public:
    int32_t MP_STDCALL hostOperation4() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation5() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation6() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation7() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation8() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation9() noexcept override { return gmpi::MpResultFail; }

protected:
    ~UiHost2Defaults() = default;
};
} // namespace mpsdk::host
