#pragma once

// First-generation GUI base classes. The object answers
// gmpi::IMpUserInterface and takes its host through
// gmpi::IMpLegacyInitialization (or IoldSchoolInitialisation, the module's own
// view of the same operation).

#include <cstdint>

#include <mpsdk/gui/GuiPinCallback.h>
#include <mpsdk/gui/GuiPinOwner.h>
#include <mpsdk/gui/GuiPinRouting.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

namespace gmpi_sdk
{
// What a first-generation base raises from connectHost when the host object
// lacks an interface it needs. attachHost answers it with MpResultFail and
// notes nothing: refusing such a host is the base's answer, not a mistake.
inline constexpr const char* hostInterfacesNotSupported = "host Interfaces not supported";
} // namespace gmpi_sdk

// A plain abstract class, not an interface: no identifier, no counting.
class IoldSchoolInitialisation
{
public:
    virtual int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* host) noexcept = 0;

protected:
    ~IoldSchoolInitialisation() = default;
};

// The tables, host hand-over and pin routing of a first-generation GUI
// object; MpGuiBase_base adds the reference count.
//
// gmpi::IMpUnknown and gmpi::IMpUserInterface give the object as
// gmpi::IMpUserInterface (the primary table), gmpi::IMpLegacyInitialization
// as that base part. A derived class adding an interface does so with
// gmpi_sdk::Extends.
class MpGuiBaseTables
    : public GuiPinRouting<gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IMpUserInterface, gmpi::IMpLegacyInitialization>,
                                                gmpi_sdk::Indirectly<gmpi::IMpUnknown>>,
                           IMpUiHost>,
      public IoldSchoolInitialisation
{
public:
    int32_t MP_STDCALL reservedA() noexcept final { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedB() noexcept final { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedC() noexcept final { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedD() noexcept final { return gmpi::MpResultOk; }

    // Serves both IoldSchoolInitialisation and gmpi::IMpLegacyInitialization.
    // Runs connectHost and answers what it answers. Its refusal of a host
    // (gmpi_sdk::hostInterfacesNotSupported) answers MpResultFail; any other
    // exception is contained, noted for the developer, and answered
    // MpResultFail too.
    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* hostObject) noexcept final;

protected:
    // Takes IMpUiHost from the host object into host (borrowed, never
    // released) and answers the host query's result code. When the host
    // object is missing or lacks IMpUiHost, raises the character string
    // "host Interfaces not supported" (gmpi_sdk::hostInterfacesNotSupported). A derived class that needs more host
    // interfaces calls this first, then queries its own.
    virtual int32_t connectHost(gmpi::IMpUnknown* hostObject);

    using GuiPinOwner::registerPin;
};

// The counted first-generation base: count 1 at creation, the release that
// brings it to 0 destroys the object.
class MpGuiBase_base : public gmpi_sdk::Counted<MpGuiBaseTables>
{
};

class MpGuiBase : public MpGuiBase_base
{
};
