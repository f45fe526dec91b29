#pragma once

#include <mpsdk/interfaces/MpGuid.h>

namespace gmpi
{
// The identifier an interface is known by. Each interface declares it next to
// itself:
//
//   template <> struct InterfaceIdentity<IMpFactory> : Identifier<MP_IID_FACTORY> {};
//
// The primary template has no definition, so an interface that was given no
// identifier cannot be answered or asked for: the pairing of an interface
// with its identifier is written once, where the interface is declared, and
// never again at a call site.
template <class Interface>
struct InterfaceIdentity;

template <const MpGuid& Id>
struct Identifier
{
    static constexpr const MpGuid& value = Id;
};

// interfaceId<IMpFactory> is MP_IID_FACTORY.
template <class Interface>
inline constexpr const MpGuid& interfaceId = InterfaceIdentity<Interface>::value;

template <class Interface>
concept IdentifiedInterface = requires { InterfaceIdentity<Interface>::value; };
} // namespace gmpi
