#pragma once

// Takes one interface that a drawing base cannot work without from the host
// object, during the host hand-over.

#include <mpsdk/gui/MpGuiBase.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi_sdk
{
// Asks the host object for Interface (by the identifier it carries) into
// stored (borrowed, never released) and answers the query's result code. When
// the host yields none, raises the character string "host Interfaces not
// supported", the failure the GUI base's hand-over reports; stored keeps what
// the query left (null).
template <class Interface>
int32_t queryRequiredHostInterface(gmpi::IMpUnknown* hostObject, Interface*& stored)
{
    void* asked = nullptr;
    const int32_t result = hostObject->queryInterface(gmpi::interfaceId<Interface>, &asked);
    stored = static_cast<Interface*>(asked);
    if (stored == nullptr)
        throw hostInterfacesNotSupported;
    return result;
}
} // namespace gmpi_sdk
