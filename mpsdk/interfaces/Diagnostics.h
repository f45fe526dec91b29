#pragma once

#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// {05BC8109-BED8-409E-AE57-25C99F1FE8EC}
inline constexpr MpGuid MP_IID_MODULE_DIAGNOSTICS = {0x05BC8109, 0xBED8, 0x409E, {0xAE, 0x57, 0x25, 0xC9, 0x9F, 0x1F, 0xE8, 0xEC}};
// {F89EA1CC-3B44-4D7C-9E74-6DDB255F155E}
inline constexpr MpGuid MP_IID_MODULE_DIAGNOSTICS2 = {0xF89EA1CC, 0x3B44, 0x4D7C, {0x9E, 0x74, 0x6D, 0xDB, 0x25, 0x5F, 0x15, 0x5E}};

// Every text a diagnostic operation gives, terminator included, fits this
// many bytes: a host that offers a buffer of this size gets each text whole.
inline constexpr int32_t MP_DIAGNOSTIC_TEXT_CAPACITY = 256;

// The module keeps its developer's last messages, this many (older ones are
// counted but their texts gone).
inline constexpr int32_t MP_DEVELOPER_MESSAGES_KEPT = 16;

// What went wrong inside the module, for the developer: the module writes no
// log and shows no message, so its mistakes are kept here for a host that
// asks. The factory answers it by queryInterface (same object, same identity
// as the factory, counting nothing); a host that never asks sees nothing of
// it and nothing else changes. Positions 3 to 6.
//
// Two kinds of record:
// - Registration problems: a second class registered under a (sub-type,
//   identifier) already taken, a class registered without a creation
//   function, a second pin registered under a pin index of an object that
//   another pin already holds. The first registration keeps its place in
//   each case; the problem is kept, each distinct text once, in the order
//   they arose. Class problems are there from load; pin problems arise when
//   an object of the class is first created.
// - Contained failures: an exception that the module caught at the boundary
//   (the host's call then answered a failure) and a creation function that
//   answered no object. Only the last one's text is kept, beside a count of
//   them all.
//
// Texts are UTF-8, zero-terminated, at most MP_DIAGNOSTIC_TEXT_CAPACITY
// bytes with the terminator. Every text operation copies with the terminator
// into the capacity bytes at returnText and never writes past them; a text
// that does not fit is cut at a character boundary, still terminated, and
// answered MpResultFail. The operations may be called at any time between
// load and unload, on the host's user-interface thread; they change nothing.
class IMpModuleDiagnostics : public IMpUnknown
{
public:
    // 3: the number of registration problems kept, into *returnCount.
    // MpResultOk; MpResultFail for a null returnCount.
    virtual int32_t MP_STDCALL getRegistrationProblemCount(int32_t* returnCount) noexcept = 0;

    // 4: the text of registration problem index (0 to count - 1), in the
    // order they arose. MpResultOk with the whole text; MpResultFail for an
    // index out of range (an empty text when capacity allows), a text cut
    // short, or a capacity of 0 or less or a null returnText (nothing
    // written).
    virtual int32_t MP_STDCALL getRegistrationProblem(int32_t index, int32_t capacity,
                                                      char* returnText) noexcept = 0;

    // 5: how many failures the module has contained since load, into
    // *returnCount (it stops at the largest 32-bit value). A host that reads
    // it before and after a call knows whether that call contained one.
    // MpResultOk; MpResultFail for a null returnCount.
    virtual int32_t MP_STDCALL getFailureCount(int32_t* returnCount) noexcept = 0;

    // 6: the text of the last contained failure: the exception's own text
    // (what() of a standard exception, the characters of a thrown character
    // string), or a sentence naming the class whose creation function answered
    // no object. An empty text before the first failure. Answers as
    // getRegistrationProblem for capacity and returnText.
    virtual int32_t MP_STDCALL getLastFailure(int32_t capacity, char* returnText) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpModuleDiagnostics> : Identifier<MP_IID_MODULE_DIAGNOSTICS>
{
};

// IMpModuleDiagnostics (positions 3 to 6, as above) and the messages the
// module's developer left for themselves (gmpi_sdk::tellDeveloper): what a
// module wants its developer to know while a host drives it, where printing
// is no option (the module writes to no stream, file or the environment).
// The host reads them, shows them to the developer (module-host with
// --trace, validate beside a failure) and may ignore them. Positions 7 and 8.
// The factory answers it as it answers IMpModuleDiagnostics (same object);
// a module without it tells nothing.
//
// Messages are numbered from 0 in the order they were left since load. Only
// the last MP_DEVELOPER_MESSAGES_KEPT keep their text; each text is bounded
// as every diagnostic text is. Texts answer as getRegistrationProblem.
class IMpModuleDiagnostics2 : public IMpModuleDiagnostics
{
public:
    // 7: how many messages were left since load, into *returnCount (it stops
    // at the largest 32-bit value). A host that reads it before and after a
    // call knows which messages that call left. MpResultOk; MpResultFail for
    // a null returnCount.
    virtual int32_t MP_STDCALL getMessageCount(int32_t* returnCount) noexcept = 0;

    // 8: the text of message number (0 to count - 1). MpResultOk with the
    // whole text; MpResultFail for a number out of range or no longer kept
    // (an empty text when capacity allows), a text cut short, or a capacity
    // of 0 or less or a null returnText (nothing written).
    virtual int32_t MP_STDCALL getMessage(int32_t number, int32_t capacity, char* returnText) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpModuleDiagnostics2> : Identifier<MP_IID_MODULE_DIAGNOSTICS2>
{
};
} // namespace gmpi
