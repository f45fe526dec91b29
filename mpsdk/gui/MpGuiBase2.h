#pragma once

// Second-generation GUI base class. The object answers
// gmpi::IMpUserInterface2 and gmpi::IMpUserInterface2B with one table and
// takes its host through that table's attachHost. addRef and release come
// from the concrete class (gmpi_sdk::Counted<...>).

#include <cstddef>
#include <cstdint>

#include <mpsdk/gui/GuiPinCallback.h>
#include <mpsdk/gui/GuiPinOwner.h>
#include <mpsdk/gui/GuiPinRouting.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Implements.h>

// gmpi::IMpUnknown, gmpi::IMpUserInterface2 and gmpi::IMpUserInterface2B all
// give the object as gmpi::IMpUserInterface2B: one table.
class MpGuiBase2
    : public GuiPinRouting<gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IMpUserInterface2B>,
                                                gmpi_sdk::Indirectly<gmpi::IMpUserInterface2, gmpi::IMpUnknown>>,
                           IMpUiHost2>
{
public:
    // Takes IMpUiHost2 from the host object into host (borrowed, never
    // released): MpResultOk when present afterwards, else
    // MpResultUnsupported, whatever the host's query answered. No host object
    // leaves no host and answers MpResultUnsupported.
    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* hostObject) noexcept final;

    int32_t MP_STDCALL reservedE() noexcept final { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedF() noexcept final { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedG() noexcept final { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedH() noexcept final { return gmpi::MpResultFail; }
    int32_t MP_STDCALL reservedI() noexcept final { return gmpi::MpResultFail; }

protected:
    // registerPin: every form of GuiPinOwner, with or without an index.
    using GuiPinOwner::registerPin;
};
