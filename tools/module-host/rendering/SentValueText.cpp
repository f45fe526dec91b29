/*
 * Formats one sent value as a line, using the best knowledge of the pin at hand: the module's
 * description, the kind a recorder knows, or just the number of bytes.
 */
#include "SentValueText.h"

#include <mpsdk/host/PinWireForm.h>

namespace module_host
{
std::string sentValueText(const PinRecorder::Sent& value)
{
    const std::string pin = "pin " + std::to_string(value.pin) + " ";
    // Size is only a guess at the kind: a four-byte value of another kind also reads as an int.
    if (value.bytes.size() == 4)
        return pin + "int " + std::to_string(intFromWireForm(value.bytes));
    if (value.bytes.size() == 1)
        return pin + "bool " + (boolFromWireForm(value.bytes) ? "true" : "false");
    return pin + byteListing(value.bytes);
}

std::string sentValueText(const PinRecorder& pins, const PinRecorder::Sent& value)
{
    if (const auto kind = pins.kindOf(value.pin))
        return "pin " + std::to_string(value.pin) + " " + kindName(*kind) + " " + readableValue(*kind, value.bytes);
    return sentValueText(value);
}

std::string sentValueText(const PinRecorder::Sent& value, const DescribedClass* described)
{
    const DescribedPin* pin = described ? described->pin(value.pin) : nullptr;
    if (!pin || !pin->kind)
        return sentValueText(value);
    std::string line = "pin " + std::to_string(value.pin) + " ";
    // A name that merely repeats the number is left out, to avoid "pin 3 pin 3 int 42".
    if (pin->name != "pin " + std::to_string(value.pin))
        line += pin->name + " ";
    return line + kindName(*pin->kind) + " " + readableValue(*pin->kind, value.bytes);
}
} // namespace module_host
