#pragma once

#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// The identifiers of this family.
// {AB8FFB21-44FF-42B7-8885-29431399E7E4}
inline constexpr MpGuid MP_IID_RETURNSTRING = {0xAB8FFB21, 0x44FF, 0x42B7, {0x88, 0x85, 0x29, 0x43, 0x13, 0x99, 0xE7, 0xE4}};
} // namespace gmpi

namespace gmpi
{
// A byte string (UTF-8 by convention) that the module hands to the host for
// one call, so the host can return text. Positions 3 to 5.
//
// The host MAY call these operations only during the call it was passed to,
// on the same thread, and MUST NOT keep the pointer afterwards (the object is
// a local of the module's operation). addRef and release answer 1: the object
// counts nothing and is never freed through them.
class IString : public IMpUnknown
{
public:
    // 3: a size of 1 or more makes the content exactly size bytes read from
    // data (zero bytes included; data MUST point to that many); 0 or less
    // empties it without reading data. MpResultOk; MpResultFail when the
    // bytes could not be stored (the content is then unchanged).
    virtual int32_t MP_STDCALL setBytes(const void* data, int32_t size) noexcept = 0;
    // 4: the content's length in bytes, without the terminator.
    virtual int32_t MP_STDCALL byteCount() noexcept = 0;
    // 5: the content, zero-terminated; valid until the next setBytes or the
    // end of the call the string was passed to.
    virtual const char* MP_STDCALL bytes() noexcept = 0;
};

template <>
struct InterfaceIdentity<IString> : Identifier<MP_IID_RETURNSTRING>
{
};
} // namespace gmpi
