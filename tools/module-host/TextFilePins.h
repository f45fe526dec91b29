#pragma once

// The pins of the "Orvik-Text File" class as a host sees them: index, name
// and kind.

#include <cstdint>

#include "HostKit.h"
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/PinWireForm.h>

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
inline constexpr const char16_t* classId = u"Orvik-Text File";
inline constexpr int32_t text = 0;
inline constexpr int32_t fileName = 1;
inline constexpr int32_t openButton = 2;
inline constexpr int32_t saveButton = 3;
inline constexpr int32_t saveDone = 4;
inline constexpr int32_t loadTrigger = 5;

// Null for an index the class does not have.
const PinDescription* describe(int32_t index);
// Names and kinds of the class's pins, for the trace.
void declareAll(mpsdk::host::PinRecorder& recorder);
} // namespace text_file_pins
} // namespace module_host
