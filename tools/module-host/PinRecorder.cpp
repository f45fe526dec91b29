/*
 * Keeps the latest raw bytes received on each pin and answers questions about them. record()
 * checks the buffer, copies it, traces it, follows the save-done level and then stores the copy.
 * lastText() decodes what lastValue() finds, so both read the same map.
 */
#include "PinRecorder.h"

#include "TextEncoding.h"
#include "TextFilePins.h"

namespace module_host
{
void PinRecorder::record(int32_t pinIndex, int32_t byteCount, const void* data)
{
    if (byteCount < 0 || (byteCount > 0 && data == nullptr))
    {
        // Returning here leaves the map alone, so the pin keeps its earlier value as the last one.
        trace.line("pin " + std::to_string(pinIndex) + ": unreadable value of " + std::to_string(byteCount) +
                   " bytes");
        return;
    }
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(byteCount));
    const PinDescription* pin = text_file_pins::describe(pinIndex);

    if (trace.on())
    {
        if (pin)
            trace.line("pin " + std::to_string(pinIndex) + " " + pin->name + " " + kindName(pin->kind) + " " +
                       readableValue(pin->kind, bytes));
        else
            trace.line("pin " + std::to_string(pinIndex) + " ? unknown " + byteListing(bytes));
    }

    if (pinIndex == text_file_pins::saveDone)
    {
        const bool high = boolFromWireForm(bytes);
        // Only the falling edge counts: true then false sets the flag, a first false does not.
        // Nothing here clears it again.
        if (saveDoneHigh && !high)
            pulseSeen = true;
        saveDoneHigh = high;
    }
    lastValues[pinIndex] = std::move(bytes);
}

std::optional<std::string> PinRecorder::lastValue(int32_t pinIndex) const
{
    const auto found = lastValues.find(pinIndex);
    if (found == lastValues.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> PinRecorder::lastText(int32_t pinIndex) const
{
    const auto value = lastValue(pinIndex);
    if (!value)
        return std::nullopt;
    return utf8FromUtf16(
        unitsFromLittleEndian(reinterpret_cast<const unsigned char*>(value->data()), value->size()));
}
} // namespace module_host
