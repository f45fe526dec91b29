#pragma once

#include <cstdint>

#include <mpsdk/interfaces/CallConvention.h>
#include <mpsdk/interfaces/InterfaceIdentity.h>
#include <mpsdk/interfaces/ResultCodes.h>

namespace gmpi
{
// The identifiers of this family.
// {00000000-0000-C000-0000-000000000046}
inline constexpr MpGuid MP_IID_UNKNOWN = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
} // namespace gmpi

// Contracts of the binary interface, in force for every interface below and
// in the other interface headers:
//
// - Threads: every operation of every interface, in both directions, is
//   called on the host's user-interface thread, one call at a time. Nothing
//   is locked and no count is atomic. A call MAY arrive nested inside another
//   call on the same object (a dialog completing inside showDialog).
// - Exceptions: no operation lets an exception out, in either direction. The
//   operations are declared noexcept: an implementation contains every
//   failure and answers a result code.
// - References: a pointer received as an answer (from creation or a
//   successful queryInterface) carries one reference for the receiver, which
//   gives it back with release. A pointer passed as an argument carries none;
//   a callee that keeps it beyond the call takes its own with addRef.
// - Pointers: identifiers and text arguments are only read, and only during
//   the call. Out pointers are written before the operation answers.

namespace gmpi
{
// The base of every interface: positions 0 to 2 of every table.
// Interfaces declare no destructor; the implementing class's virtual
// destructor follows the interface operations in its table.
class IMpUnknown
{
public:
    // Position 0. Anyone holding a reference MAY call it.
    // - iid MUST point to 16 readable bytes; returnInterface SHOULD point to a
    //   writable pointer. A null returnInterface answers MpResultFail and
    //   changes nothing.
    // - An answered identifier: MpResultOk, the pointer of the base part whose
    //   table serves that interface in *returnInterface (for IMpUnknown, the
    //   object's primary pointer), and one more reference on the object.
    // - Any other identifier: MpResultUnsupported, null in *returnInterface,
    //   the count unchanged.
    // - The caller MUST release a pointer it was given, once, through any
    //   table of the object.
    virtual int32_t MP_STDCALL queryInterface(const MpGuid& iid, void** returnInterface) noexcept = 0;

    // Position 1. Adds one reference and answers the new count. Objects that
    // count nothing (the factory, a string lent for one call) answer 1.
    virtual int32_t MP_STDCALL addRef() noexcept = 0;

    // Position 2. Gives one reference back and answers the new count; the
    // release that answers 0 has destroyed the object inside the call.
    // - The caller MUST NOT release more references than it holds, and MUST
    //   NOT touch the object through any of its tables after the release that
    //   gave back its last reference.
    virtual int32_t MP_STDCALL release() noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpUnknown> : Identifier<MP_IID_UNKNOWN>
{
};
} // namespace gmpi
