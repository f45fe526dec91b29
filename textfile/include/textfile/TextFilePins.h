#pragma once

// The class of the textfile module as a host sees it: its identifier, its
// sub-type and its six pins (index, name, field, kind, use). The one
// statement of that layout: the module registers its class and pins by it,
// module-host's help and trace name the pins by it, and the tests and
// benchmarks that drive the module as a host does call by these numbers.
// Installed with the module (<prefix>/include/textfile/TextFilePins.h);
// needs nothing but the standard library.

#include <cstdint>

namespace textfile_pins
{
inline constexpr const char16_t* classId = u"Orvik-Text File";
inline constexpr int32_t subType = 2;

inline constexpr int32_t text = 0;
inline constexpr int32_t fileName = 1;
inline constexpr int32_t openButton = 2;
inline constexpr int32_t saveButton = 3;
inline constexpr int32_t saveDone = 4;
inline constexpr int32_t loadTrigger = 5;

// A pin's value as it crosses the interface: 16-bit text units, a bool of
// one byte, a 32-bit int.
enum class Kind
{
    Text,
    Bool,
    Int,
};

// Who writes the pin: the host (in), the module (out), or both.
enum class Direction
{
    in,
    out,
    inOut,
};

struct Pin
{
    int32_t index;
    const char* name;  // as module-host's trace names it
    const char* field; // the module's member, the name its description gives
    Kind kind;
    Direction direction;
    const char* use;
};

// In index order: all[i].index is i.
inline constexpr Pin all[] = {
    {text, "text", "pinText", Kind::Text, Direction::inOut, "the text"},
    {fileName, "fileName", "pinFileName", Kind::Text, Direction::inOut,
     "the file's path, or its short name when the host resolves it"},
    {openButton, "openButton", "pinOpenButton", Kind::Bool, Direction::in,
     "releasing it shows the open dialog, then reads the chosen file"},
    {saveButton, "saveButton", "pinSaveButton", Kind::Bool, Direction::in,
     "releasing it shows the save dialog, then writes the chosen file"},
    {saveDone, "saveDone", "pinSaveDone", Kind::Bool, Direction::out,
     "pulsed true, then false, after a save that really wrote the file"},
    {loadTrigger, "loadTrigger", "pinLoadTrigger", Kind::Int, Direction::in,
     "any change of value reads the named file again"},
};
static_assert(all[text].index == text && all[fileName].index == fileName && all[openButton].index == openButton &&
                  all[saveButton].index == saveButton && all[saveDone].index == saveDone &&
                  all[loadTrigger].index == loadTrigger,
              "the table is in index order");
} // namespace textfile_pins
