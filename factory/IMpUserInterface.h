#pragma once

// The GUI object interfaces of both generations, in table order.
// Reserved operations take no arguments and are never looked at by the module;
// they stand only to keep the positions.
//
// Contracts shared by both generations (the host is the only caller, on its
// user-interface thread):
// - The host MUST hand the object its host (attachHost) before it expects
//   pin values back; until then the object sends nothing.
// - receivePinValue: data MUST point to size readable bytes, valid only
//   during the call. Answers MpResultOk when a pin has the index (whether or
//   not the value changed; no callback runs), MpResultFail when none has or
//   the value could not be taken.
// - onPinUpdate: runs the pin's callback, if any, on every call. Answers
//   MpResultOk when a pin has the index, MpResultFail when none has or the
//   callback failed. The callback MAY send pin values back (writePinValue)
//   and MAY show dialogs before the call returns.
// - The host MUST NOT call any operation after the release that gave back
//   its last reference.

#include "IMpUnknown.h"

namespace gmpi
{
// First generation: nine operations.
class IMpUserInterface : public IMpUnknown
{
public:
    virtual int32_t MP_STDCALL reservedA() noexcept = 0;                                    // 3: MpResultOk
    virtual int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size,
                                               const void* data) noexcept = 0;              // 4
    virtual int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) noexcept = 0;     // 5
    virtual int32_t MP_STDCALL reservedB() noexcept = 0;                                    // 6: MpResultOk
    virtual int32_t MP_STDCALL reservedC() noexcept = 0;                                    // 7: MpResultOk
    virtual int32_t MP_STDCALL reservedD() noexcept = 0;                                    // 8: MpResultOk
};

template <>
struct InterfaceIdentity<IMpUserInterface> : Identifier<MP_IID_GUI_PLUGIN>
{
};

// Second generation: all eleven operations are declared here;
// IMpUserInterface2B names the same table.
class IMpUserInterface2 : public IMpUnknown
{
public:
    // 3: takes IMpUiHost2 from host, borrowed for the object's life. The host
    // MAY call it again (it replaces the last). host MUST stay alive as long
    // as the object. Answers MpResultOk when the host yielded IMpUiHost2,
    // else MpResultUnsupported (also for a null host); only the pointer
    // decides, not the code the host's query answered.
    virtual int32_t MP_STDCALL attachHost(IMpUnknown* host) noexcept = 0;
    virtual int32_t MP_STDCALL reservedE() noexcept = 0;                                    // 4: MpResultOk
    virtual int32_t MP_STDCALL receivePinValue(int32_t pinIndex, int32_t tag, int32_t size,
                                               const void* data) noexcept = 0;              // 5
    virtual int32_t MP_STDCALL reservedF() noexcept = 0;                                    // 6: MpResultFail
    virtual int32_t MP_STDCALL reservedG() noexcept = 0;                                    // 7: MpResultFail
    virtual int32_t MP_STDCALL reservedH() noexcept = 0;                                    // 8: MpResultFail
    virtual int32_t MP_STDCALL reservedI() noexcept = 0;                                    // 9: MpResultFail
    virtual int32_t MP_STDCALL onPinUpdate(int32_t pinIndex, int32_t tag) noexcept = 0;     // 10
};

template <>
struct InterfaceIdentity<IMpUserInterface2> : Identifier<MP_IID_GUI_PLUGIN2>
{
};

class IMpUserInterface2B : public IMpUserInterface2
{
};

template <>
struct InterfaceIdentity<IMpUserInterface2B> : Identifier<MP_IID_GUI_PLUGIN2B>
{
};
} // namespace gmpi
