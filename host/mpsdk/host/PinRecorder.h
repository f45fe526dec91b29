#pragma once

// What the module sent the host on its pins: every raw value of each pin, in
// the order sent, and a trace line for every value. A pin's kind (and name)
// is what the host declared for it, or the kind of the last value the host
// itself sent to that pin; a value on a pin of no known kind is traced as its
// bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/Trace.h>

namespace mpsdk::host
{
class PinRecorder
{
public:
    explicit PinRecorder(Trace& callTrace) : trace(callTrace) {}

    // How values of this pin are shown: a declared kind and optional name
    // stay; a kind learned from what the host sent never replaces them.
    void declare(int32_t pinIndex, PinKind kind, std::string name = {});
    void learnFromHost(int32_t pinIndex, PinKind kind);
    // The kind values of this pin are shown in, if any is known.
    std::optional<PinKind> kindOf(int32_t pinIndex) const;

    // One value from writePinValue; data is read only during the call.
    // False, with a trace line, for a value that cannot be read (a negative
    // count, or bytes without an address): nothing is kept.
    bool record(int32_t pinIndex, int32_t byteCount, const void* data);

    // One value the module sent, as it came.
    struct Sent
    {
        int32_t pin;
        std::string bytes;
    };
    // Every value the module sent, on any pin, in the order sent.
    const std::vector<Sent>& inOrder() const { return ordered; }

    // The last raw value of the pin, if the module sent any.
    std::optional<std::string> lastValue(int32_t pinIndex) const;
    // The last value of a text pin as UTF-8, if the module sent any.
    std::optional<std::string> lastText(int32_t pinIndex) const;
    // Every raw value the module sent on the pin, oldest first.
    std::vector<std::string> values(int32_t pinIndex) const;
    // Whether a bool pin went true and then false.
    bool pulsed(int32_t pinIndex) const;

private:
    struct Label
    {
        PinKind kind;
        std::string name;
        bool declared;
    };

    Trace& trace;
    std::map<int32_t, Label> labels;
    std::map<int32_t, std::vector<std::string>> sent;
    std::vector<Sent> ordered;
};
} // namespace mpsdk::host
