#pragma once

// The values a drawing object sends its host (render's and show's host
// objects): in the order sent, for the list printed at the end, and per pin
// for the print and expect steps.

#include <cstdint>
#include <iostream>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/Trace.h>

namespace module_host
{
struct SentValue
{
    int32_t pin;
    std::string bytes;
};

// A value as render and show print it: "pin 0 int 42" for four bytes,
// "pin 3 bool true" for one, the bytes otherwise (the host does not know the
// pin's kind).
std::string sentValueText(const SentValue& value);

class SentValues
{
public:
    explicit SentValues(Trace& callTrace) : trace(callTrace) {}
    SentValues(const SentValues&) = delete;
    SentValues& operator=(const SentValues&) = delete;

    // writePinValue's work: the value is kept and traced; an unreadable one
    // (a negative count, or bytes without an address) answers MpResultFail.
    int32_t write(int32_t pinIndex, int32_t size, const void* data);

    const std::vector<SentValue>& inOrder() const { return sent; }
    // A pin whose kind the module describes: its values are shown by that
    // kind and name ("pin 0 level int 42"), in the trace and in text().
    void declare(int32_t pinIndex, PinKind kind, const std::string& name);
    // A value as render and show print it: by its pin's declared kind, else
    // as sentValueText guesses.
    std::string text(const SentValue& value) const;
    // The same values per pin, for the steps. Traces nothing: write does.
    PinRecorder& perPin() { return pins; }

private:
    Trace& trace;
    Trace silent{std::cerr, false};
    PinRecorder pins{silent};
    std::vector<SentValue> sent;
    std::map<int32_t, std::pair<PinKind, std::string>> declared;
};
} // namespace module_host
