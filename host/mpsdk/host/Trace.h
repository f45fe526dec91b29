#pragma once

// The --trace sink: one line per event on standard error, or nothing.

#include <ostream>
#include <string_view>

namespace mpsdk::host
{
class Trace
{
public:
    Trace(std::ostream& sink, bool enable) : stream(sink), enabled(enable) {}

    bool on() const { return enabled; }
    // Values shown whole rather than by their first bytes.
    bool full() const { return whole; }
    void showWholeValues(bool on) { whole = on; }

    void line(std::string_view text)
    {
        if (enabled)
            stream << text << '\n' << std::flush;
    }

private:
    std::ostream& stream;
    bool enabled;
    bool whole = false;
};
} // namespace mpsdk::host
