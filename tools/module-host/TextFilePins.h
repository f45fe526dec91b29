#pragma once

// The pins of the "Orvik-Text File" class as a host sees them: index, name
// and kind, as the module publishes them (textfile/TextFilePins.h).

#include <cstdint>
#include <string>

#include "HostKit.h"
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/PinWireForm.h>
#include <textfile/TextFilePins.h>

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
using namespace ::textfile_pins;

PinKind kindOf(Kind kind);

// Null for an index the class does not have.
const PinDescription* describe(int32_t index);
// Names and kinds of the class's pins, for the trace.
void declareAll(mpsdk::host::PinRecorder& recorder);
// "0 text, 1 fileName, ...", for the help.
std::string byIndex();
} // namespace text_file_pins
} // namespace module_host
