#pragma once

// A value a drawing object sent, as render and show print it at the end.

#include <string>

#include "HostKit.h"
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/PinRecorder.h>

namespace module_host
{
// "pin 0 int 42" for four bytes, "pin 3 bool true" for one, the bytes
// otherwise (the host does not know the pin's kind).
std::string sentValueText(const PinRecorder::Sent& value);
// The same in the pin's kind when pins knows it ("pin 1 text \"notes.txt\"").
std::string sentValueText(const PinRecorder& pins, const PinRecorder::Sent& value);
// By the kind and name the module describes for the pin, where it does
// ("pin 0 pinLevel int 42"); else as above.
std::string sentValueText(const PinRecorder::Sent& value, const DescribedClass* described);
} // namespace module_host
