#pragma once

// The pins of the "Orvik-Text File" class as a host sees them: index, name
// and kind.

#include <cstdint>

#include "PinWireForm.h"

namespace module_host
{
struct PinDescription
{
    int32_t index;
    const char* name;
    PinKind kind;
};

namespace text_file_pins
{
inline constexpr int32_t text = 0;
inline constexpr int32_t fileName = 1;
inline constexpr int32_t openButton = 2;
inline constexpr int32_t saveButton = 3;
inline constexpr int32_t saveDone = 4;
inline constexpr int32_t loadTrigger = 5;

// Null for an index the class does not have.
const PinDescription* describe(int32_t index);
} // namespace text_file_pins
} // namespace module_host
