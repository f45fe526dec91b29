#pragma once

// Asking an object for an interface by its type: the identifier is the one
// bound to the interface where it is declared, so a call site never pairs an
// identifier with a pointer type by hand.
//
//   IMpDialogProvider* provider = nullptr;
//   gmpi::query(*host, provider);                  // the host's answer, as it gave it
//   auto* factory = gmpi::as<gmpi::IMpFactory2>(*entry);   // null unless MpResultOk
//
// The reference rules are queryInterface's own: an interface the module
// obtains from the host is borrowed; a host gives back what a module's object
// answered with release.

#include <cstdint>

#include <mpsdk/interfaces/InterfaceIdentity.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// Asks object for Interface; stores what the object wrote (null when it wrote
// nothing) in result and answers the object's result code.
template <IdentifiedInterface Interface>
int32_t query(IMpUnknown& object, Interface*& result) noexcept
{
    void* answered = nullptr;
    const int32_t code = object.queryInterface(interfaceId<Interface>, &answered);
    result = static_cast<Interface*>(answered);
    return code;
}

// Asks object for Interface; the pointer when the object answered MpResultOk
// with one, else null.
template <IdentifiedInterface Interface>
Interface* as(IMpUnknown& object) noexcept
{
    Interface* result = nullptr;
    if (query(object, result) != MpResultOk)
        return nullptr;
    return result;
}
} // namespace gmpi
