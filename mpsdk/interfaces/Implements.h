#pragma once

// Identity written once: the queryInterface of every class of the module.
//
// A class lists the interfaces it answers; the helper derives from those it
// implements directly, generates the one queryInterface, and addRefs through
// the object's one count:
//
//   class MpString : public Uncounted<Implements<Directly<gmpi::IString>,
//                                                Indirectly<gmpi::IMpUnknown>>>
//
//   Directly<I...>    interfaces the class derives from, each a base part with
//                     its own table, in this order; the first is the primary
//                     one, whose pointer is the object's identity.
//   Indirectly<I...>  interfaces reached through one of those (their bases):
//                     answered with the pointer of the first direct base part
//                     that derives from them (IMpUnknown: the primary pointer).
//
// A class built on one that already answers adds interfaces with Extends:
//
//   class MpGuiWindowsGfxBase : public Extends<MpGuiBase, Directly<IMpGraphicsWinGdi>>
//
// Extends tests its own interfaces first and otherwise answers exactly as its
// base does; positions 0 to 2 of every added table act on the whole object
// (one identity, one count: the base's).
//
// Every answered interface carries its identifier (gmpi::InterfaceIdentity,
// declared next to the interface), so no identifier is ever paired with an
// interface by hand; two listed interfaces with one identifier do not
// compile.
//
// The generated queryInterface:
//   - a null out pointer: MpResultFail, nothing written, the count unchanged;
//   - an answered identifier: the pointer of the base part whose table serves
//     the interface, addRef through the object's one count, MpResultOk;
//   - any other identifier: null, MpResultUnsupported, the count unchanged.
//
// Counting is the other half of the helper (ReferenceCounting.h): wrap the
// class in Counted<...> or Uncounted<...>, or leave addRef and release to a
// concrete class that does (the second-generation GUI base).

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <mpsdk/interfaces/Unknown.h>

namespace gmpi_sdk
{
template <class... Interfaces>
struct Directly
{
};

template <class... Interfaces>
struct Indirectly
{
};

namespace implements_detail
{
// The first of Parts that derives from (or is) Wanted.
template <class Wanted, class... Parts>
struct PartServing
{
    static_assert(sizeof...(Parts) < 0, "an Indirectly interface must be a base of one of the Directly interfaces");
};

template <class Wanted, class First, class... Rest>
struct PartServing<Wanted, First, Rest...>
    : std::conditional_t<std::is_base_of_v<Wanted, First>, std::type_identity<First>, PartServing<Wanted, Rest...>>
{
};

template <class... Interfaces>
constexpr bool distinctIdentifiers()
{
    const std::array<gmpi::MpGuid, sizeof...(Interfaces)> ids{gmpi::interfaceId<Interfaces>...};
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            if (ids[i] == ids[j])
                return false;
    return true;
}

// On a match, stores the pointer of Part's table as Interface and takes one
// reference through it (the object's one count).
template <class Interface, class Part, class Self>
bool answerAs(Self* self, const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!(iid == gmpi::interfaceId<Interface>))
        return false;
    Interface* answered = static_cast<Interface*>(static_cast<Part*>(self));
    *returnInterface = answered;
    answered->addRef();
    return true;
}

template <class Head, class... Tail>
struct First
{
    using type = Head;
};

template <class... Interfaces>
struct InterfaceList
{
};

template <class List, class... More>
struct Append;

template <class... Listed, class... More>
struct Append<InterfaceList<Listed...>, More...>
{
    using type = InterfaceList<Listed..., More...>;
};

template <class List>
struct Distinct;

template <class... Listed>
struct Distinct<InterfaceList<Listed...>>
{
    static constexpr bool value = distinctIdentifiers<Listed...>();
};
} // namespace implements_detail

template <class DirectInterfaces, class IndirectInterfaces = Indirectly<>>
class Implements;

template <class... Direct, class... Indirect>
class Implements<Directly<Direct...>, Indirectly<Indirect...>> : public Direct...
{
    static_assert(sizeof...(Direct) > 0, "a class implements at least one interface directly");
    static_assert((gmpi::IdentifiedInterface<Direct> && ...) && (gmpi::IdentifiedInterface<Indirect> && ...),
                  "every answered interface needs its identifier (gmpi::InterfaceIdentity next to it)");
    static_assert(implements_detail::distinctIdentifiers<Direct..., Indirect...>(),
                  "two answered interfaces share one identifier");

    using Primary = typename implements_detail::First<Direct...>::type;

public:
    // Every interface the object answers.
    using AnsweredInterfaces = implements_detail::InterfaceList<Direct..., Indirect...>;

    Implements() = default;
    Implements(const Implements&) = delete;
    Implements& operator=(const Implements&) = delete;
    // Follows the interface operations in the primary table; release destroys
    // through it.
    virtual ~Implements() = default;

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (returnInterface == nullptr)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        using namespace implements_detail;
        if ((answerAs<Direct, Direct>(this, iid, returnInterface) || ...) ||
            (answerAs<Indirect, typename PartServing<Indirect, Direct...>::type>(this, iid, returnInterface) || ...))
            return gmpi::MpResultOk;
        return gmpi::MpResultUnsupported;
    }

protected:
    // The object's identity: the pointer that answers gmpi::IMpUnknown.
    gmpi::IMpUnknown* primaryInterface() noexcept { return static_cast<Primary*>(this); }
};

template <class Base, class AddedInterfaces>
class Extends;

template <class Base, class... Added>
class Extends<Base, Directly<Added...>> : public Base, public Added...
{
    static_assert(sizeof...(Added) > 0, "Extends adds at least one interface");
    static_assert((gmpi::IdentifiedInterface<Added> && ...),
                  "every answered interface needs its identifier (gmpi::InterfaceIdentity next to it)");

public:
    using AnsweredInterfaces = typename implements_detail::Append<typename Base::AnsweredInterfaces, Added...>::type;
    static_assert(implements_detail::Distinct<AnsweredInterfaces>::value,
                  "an added interface shares its identifier with one the base answers");

    using Base::Base;

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (returnInterface == nullptr)
            return gmpi::MpResultFail;
        if ((implements_detail::answerAs<Added, Added>(this, iid, returnInterface) || ...))
            return gmpi::MpResultOk;
        return Base::queryInterface(iid, returnInterface);
    }

    // The added tables count on the base's one count. The base must count
    // (Counted or Uncounted) for these to forward to.
    int32_t MP_STDCALL addRef() noexcept override { return Base::addRef(); }
    int32_t MP_STDCALL release() noexcept override { return Base::release(); }
};
} // namespace gmpi_sdk
