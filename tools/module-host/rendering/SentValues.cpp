/*
 * Formats a sent value as a line of text, by the pin's kind if the recorder knows it and otherwise
 * by the value's size.
 */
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

std::string sentValueText(const PinRecorder& pins, const PinRecorder::Sent& value)
{
    // The known kind comes first, since four bytes need not be an int.
    if (const auto kind = pins.kindOf(value.pin))
        return "pin " + std::to_string(value.pin) + " " + kindName(*kind) + " " + readableValue(*kind, value.bytes);
    return sentValueText(value);
}
} // namespace module_host
