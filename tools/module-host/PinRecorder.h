#pragma once

// What the module sent the host on its pins: the last raw value of each pin,
// the save-done pulse, and a --trace line for every value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Trace.h"

namespace module_host
{
class PinRecorder
{
public:
    explicit PinRecorder(Trace& trace) : trace(trace) {}

    // One value from writePinValue; data is read only during the call.
    void record(int32_t pinIndex, int32_t byteCount, const void* data);

    // The last raw value of the pin, if the module sent any.
    std::optional<std::string> lastValue(int32_t pinIndex) const;
    // The last value of a text pin as UTF-8, if the module sent any.
    std::optional<std::string> lastText(int32_t pinIndex) const;
    // Whether save-done went true and then false.
    bool saveDonePulsed() const { return pulseSeen; }

private:
    Trace& trace;
    std::map<int32_t, std::string> lastValues;
    bool saveDoneHigh = false;
    bool pulseSeen = false;
};
} // namespace module_host
