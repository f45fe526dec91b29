#include "SentValues.h"

#include <mpsdk/host/PinWireForm.h>

namespace module_host
{
std::string sentValueText(const PinRecorder::Sent& value)
{
    const std::string pin = "pin " + std::to_string(value.pin) + " ";
    if (value.bytes.size() == 4)
        return pin + "int " + std::to_string(intFromWireForm(value.bytes));
    if (value.bytes.size() == 1)
        return pin + "bool " + (boolFromWireForm(value.bytes) ? "true" : "false");
    return pin + byteListing(value.bytes);
}
} // namespace module_host
