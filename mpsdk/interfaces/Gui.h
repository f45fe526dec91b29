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

#include <mpsdk/interfaces/String.h>
#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// The identifiers of this family.
// {CACB3203-4A57-4209-9E00-0C4B950457F6}
inline constexpr MpGuid MP_IID_GUI_PLUGIN = {0xCACB3203, 0x4A57, 0x4209, {0x9E, 0x00, 0x0C, 0x4B, 0x95, 0x04, 0x57, 0xF6}};
// {0B471002-5627-4D46-984E-C0DC79D0AD35}
inline constexpr MpGuid MP_IID_LEGACY_INITIALIZATION = {0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};
// {9CD06775-F5C2-4321-812D-0958153294B8}
inline constexpr MpGuid MP_IID_GUI_PLUGIN2 = {0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};
// {21B0EC11-6B66-4B72-928E-77E93A31A628}
inline constexpr MpGuid MP_IID_GUI_PLUGIN2B = {0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};
// {174F9DDC-1850-40DB-BAF0-E0B41D079645}
inline constexpr MpGuid MP_IID_UI_HOST = {0x174F9DDC, 0x1850, 0x40DB, {0xBA, 0xF0, 0xE0, 0xB4, 0x1D, 0x07, 0x96, 0x45}};
// {DE009D92-E281-4F92-9996-200F49690028}
inline constexpr MpGuid MP_IID_UI_HOST2 = {0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};
} // namespace gmpi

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

// How the factory, or the host itself, hands a host object to a
// first-generation GUI object. Position 3.
class IMpLegacyInitialization : public IMpUnknown
{
public:
    // Position 3. Takes the host's interfaces from host, borrowed for the
    // object's life (never released). The host MAY call it again; each call
    // replaces what the last one took.
    // - host MUST stay alive as long as the object does.
    // - Answers the result code of the host's last query; MpResultFail when
    //   host is null or lacks an interface the object needs (the object then
    //   sends nothing to the host).
    virtual int32_t MP_STDCALL attachHost(IMpUnknown* host) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpLegacyInitialization> : Identifier<MP_IID_LEGACY_INITIALIZATION>
{
};
} // namespace gmpi

// First-generation host. Position 3.
class IMpUiHost : public gmpi::IMpUnknown
{
public:
    // 3: the module sends a pin's new raw value: size bytes at data, valid
    // only during the call (the host MUST copy what it keeps); voice is 0.
    // The module MAY call it inside any of the host's calls into the object.
    virtual int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data,
                                             int32_t voice) noexcept = 0;
};

// Second-generation host. Positions 4 to 9 belong to the host and are never
// called by this module; they only keep resolveResourcePath at position 10.
class IMpUiHost2 : public gmpi::IMpUnknown
{
public:
    // 3: the module sends a pin's new raw value: size bytes at data, valid
    // only during the call (the host MUST copy what it keeps); voice is 0.
    // The module MAY call it inside any of the host's calls into the object.
    virtual int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data,
                                             int32_t voice) noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation4() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation5() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation6() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation7() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation8() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation9() noexcept = 0;
    // 10: the host fills returnFullPath (through its setBytes, during this
    // call only) with the full path under which it finds the resource, or
    // leaves it empty.
    virtual int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                                   gmpi::IString* returnFullPath) noexcept = 0;
};

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpUiHost> : Identifier<MP_IID_UI_HOST>
{
};

template <>
struct InterfaceIdentity<IMpUiHost2> : Identifier<MP_IID_UI_HOST2>
{
};
} // namespace gmpi
