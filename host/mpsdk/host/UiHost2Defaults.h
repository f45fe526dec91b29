#pragma once

// The IMpUiHost2 operations no module calls (positions 4 to 9), answered
// with MpResultFail, so a host (module-host's, the validator's, a test's)
// writes only the operations it carries out. MpResultFail is the code of an
// operation an object does not carry out; MpResultUnsupported says that an
// identifier is not answered, a class not made or a host interface missing.
//
// A host written on the boundary helper puts the operations over its
// Implements:
//
//   class MyHost final
//       : public gmpi_sdk::Uncounted<mpsdk::host::WithUiHost2Defaults<
//             gmpi_sdk::Implements<gmpi_sdk::Directly<IMpUiHost2>, gmpi_sdk::Indirectly<gmpi::IMpUnknown>>>>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>

namespace mpsdk::host
{
template <class Base>
class WithUiHost2Defaults : public Base
{
public:
    using Base::Base;
    int32_t MP_STDCALL hostOperation4() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation5() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation6() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation7() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation8() noexcept override { return gmpi::MpResultFail; }
    int32_t MP_STDCALL hostOperation9() noexcept override { return gmpi::MpResultFail; }
};

// The same over IMpUiHost2 alone, for a host that writes its own
// queryInterface (the validator's, which must be able to lie).
class UiHost2Defaults : public WithUiHost2Defaults<IMpUiHost2>
{
protected:
    ~UiHost2Defaults() = default;
};
} // namespace mpsdk::host
