#pragma once

// First-generation GUI base classes. The object answers
// gmpi::IMpUserInterface and takes its host through
// gmpi::IMpLegacyInitialization (or IoldSchoolInitialisation, the module's own
// view of the same operation).

#include <cstdint>

#include "GuiPinCallback.h"
#include "GuiPinOwner.h"
#include "MpGuiPin.h"
#include "../factory/HostInterfaces.h"
#include "../factory/IMpFactory.h"
#include "../factory/IMpUserInterface.h"
#include "../factory/ReferenceCounting.h"

// A plain abstract class, not an interface: no identifier, no counting.
class IoldSchoolInitialisation
{
public:
    virtual int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* host) = 0;

protected:
    ~IoldSchoolInitialisation() = default;
};

// The tables, host hand-over and pin routing of a first-generation GUI
// object; MpGuiBase_base adds the reference count.
class MpGuiBaseTables : public gmpi::IMpUserInterface,
                        public IoldSchoolInitialisation,
                        public gmpi::IMpLegacyInitialization,
                        public GuiPinOwner
{
public:
    virtual ~MpGuiBaseTables() = default;

    // gmpi::IMpUnknown and gmpi::IMpUserInterface give the object as
    // gmpi::IMpUserInterface, gmpi::IMpLegacyInitialization as that base part.
    // A derived class adding an interface tests its own identifier first and
    // otherwise answers through this one.
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) override;

    int32_t MP_STDCALL reservedA() override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data) override;
    int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) override;
    int32_t MP_STDCALL reservedB() override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedC() override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL reservedD() override { return gmpi::MpResultOk; }

    // Serves both IoldSchoolInitialisation and gmpi::IMpLegacyInitialization.
    // Runs connectHost; any exception it raises is contained here and
    // answered with MpResultFail.
    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* hostObject) override;

    // Writes to the host's IMpUiHost; MpResultFail while there is none.
    int32_t MP_STDCALL sendPinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) override;

protected:
    // Takes IMpUiHost from the host object into host (borrowed, never
    // released) and answers the host query's result code. When the host
    // object is missing or lacks IMpUiHost, raises the character string
    // "host Interfaces not supported". A derived class that needs more host
    // interfaces calls this first, then queries its own.
    virtual int32_t connectHost(gmpi::IMpUnknown* hostObject);

    using GuiPinOwner::registerPin;

    IMpUiHost* host = nullptr;
};

// The counted first-generation base: count 1 at creation, the release that
// brings it to 0 destroys the object.
class MpGuiBase_base : public gmpi_sdk::Counted<MpGuiBaseTables>
{
};

class MpGuiBase : public MpGuiBase_base
{
};
