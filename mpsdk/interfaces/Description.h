#pragma once

#include <mpsdk/interfaces/Unknown.h>

namespace gmpi
{
// {D346BEB5-71E8-4292-98E6-D23B63A5C090}
inline constexpr MpGuid MP_IID_MODULE_DESCRIPTION = {0xD346BEB5, 0x71E8, 0x4292, {0x98, 0xE6, 0xD2, 0x3B, 0x63, 0xA5, 0xC0, 0x90}};

// A class's generation, as getClass answers it: which GUI interface its
// objects answer.
inline constexpr int32_t MP_GENERATION_UNKNOWN = 0; // no object of the class could be made to look at
inline constexpr int32_t MP_GENERATION_FIRST = 1;   // IMpUserInterface, host by IMpLegacyInitialization
inline constexpr int32_t MP_GENERATION_SECOND = 2;  // IMpUserInterface2 and IMpUserInterface2B

// The drawing interfaces a class's objects answer, as bits of one integer
// (0: it draws nothing).
inline constexpr int32_t MP_DRAWS_WINDOWED = 1;            // IMpGraphicsWinGdi
inline constexpr int32_t MP_DRAWS_COMPOSITED = 2;          // ISeGraphicsComposited
inline constexpr int32_t MP_DRAWS_COMPOSITED_CONTEXT = 4;  // IMpCompositedDrawing

// A pin's kind: the codes its raw form carries (text as 16-bit units, bool
// as one byte, int as four bytes, least significant first).
inline constexpr int32_t MP_PIN_KIND_TEXT = 1;
inline constexpr int32_t MP_PIN_KIND_BOOL = 4;
inline constexpr int32_t MP_PIN_KIND_INT = 8;

// Which way a pin's values go, as bits: the host writes it (receivePinValue,
// onPinUpdate) and the module reads it; the module writes it (its value goes
// to the host's writePinValue). A pin its developer did not give a direction
// goes both ways.
inline constexpr int32_t MP_PIN_IN = 1;
inline constexpr int32_t MP_PIN_OUT = 2;
inline constexpr int32_t MP_PIN_IN_OUT = MP_PIN_IN | MP_PIN_OUT;

// What the module holds, for a host that asks before it creates anything:
// every registered class (sub-type, identifier, generation, the drawing
// interfaces it answers) and each class's pins (index, name, kind,
// direction). The factory answers it by queryInterface (same object, same
// identity as the factory, counting nothing); a module without it is driven
// as before, by what its host knows of it. Positions 3 to 7.
//
// Classes are numbered 0 to count - 1 in the factory's key order (sub-type,
// then identifier); a class's pins 0 to its pin count - 1 in ascending pin
// index. The description is made once, on the first call of an operation
// here, from one object of each class that the factory makes and releases
// (its constructor registers its pins); it does not change afterwards. A
// class whose object cannot be made, or answers neither GUI interface, is
// listed with MP_GENERATION_UNKNOWN and no pins; a failure in making it is
// not counted among the contained failures (the host's own creation of it
// tells that). Registration problems its constructor shows are kept as at
// any creation, as are messages it leaves for its developer.
//
// Every operation answers MpResultOk, or MpResultFail for a class or pin out
// of range or a null out pointer (nothing written then). Texts are copied
// with their terminator into the capacity units (identifier) or bytes (pin
// name) at the buffer and never past them; *returnLength, when given, gets
// the whole text's length without the terminator, so a host can ask again
// with room enough. A text that does not fit is cut, still terminated, and
// answered MpResultFail. The operations may be called at any time between
// load and unload, on the host's user-interface thread.
class IMpModuleDescription : public IMpUnknown
{
public:
    // 3: the number of registered classes, into *returnCount.
    virtual int32_t MP_STDCALL getClassCount(int32_t* returnCount) noexcept = 0;

    // 4: class classIndex: its sub-type, generation (MP_GENERATION_...),
    // drawing interfaces (MP_DRAWS_... bits) and number of pins. Every out
    // pointer must be given.
    virtual int32_t MP_STDCALL getClass(int32_t classIndex, int32_t* returnSubType, int32_t* returnGeneration,
                                        int32_t* returnDrawing, int32_t* returnPinCount) noexcept = 0;

    // 5: class classIndex's identifier, the wide text createInstance takes,
    // into the capacity 16-bit units at returnIdentifier. returnLength may be
    // null.
    virtual int32_t MP_STDCALL getClassIdentifier(int32_t classIndex, int32_t capacity, char16_t* returnIdentifier,
                                                  int32_t* returnLength) noexcept = 0;

    // 6: pin pinNumber of class classIndex: the index the host addresses it
    // by, its kind (MP_PIN_KIND_...) and direction (MP_PIN_... bits). Every
    // out pointer must be given.
    virtual int32_t MP_STDCALL getPin(int32_t classIndex, int32_t pinNumber, int32_t* returnPinIndex,
                                      int32_t* returnKind, int32_t* returnDirection) noexcept = 0;

    // 7: that pin's name, UTF-8, into the capacity bytes at returnName: the
    // name its developer gave, else "pin N" with N its index. returnLength
    // may be null.
    virtual int32_t MP_STDCALL getPinName(int32_t classIndex, int32_t pinNumber, int32_t capacity, char* returnName,
                                          int32_t* returnLength) noexcept = 0;
};

template <>
struct InterfaceIdentity<IMpModuleDescription> : Identifier<MP_IID_MODULE_DESCRIPTION>
{
};
} // namespace gmpi
