#pragma once

// What the module sends the host, pin by pin: each pin's kind is learned
// from the values sent on it (1 byte a bool; 0 or an even count other than 4
// a text; 4 an int or a text of two units), and every value is judged against
// what its pin has shown itself to be. A finding names the pin, the byte
// count and the call into the module during which the value was sent.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace module_host::validate
{
class SentValues
{
public:
    // A value the module sent with writePinValue during call.
    void sent(int32_t pin, std::string_view bytes, const std::string& call);
    // A text the host handed the module (units as they travel on a pin): a
    // value on a pin, or a chosen path (always kept).
    void handed(std::string_view units, bool keep = false);

    // The last value sent on each pin.
    const std::map<int32_t, std::string>& lastValues() const { return last; }
    // What was found wrong, in order, at most one line for each pin and fault.
    const std::vector<std::string>& findings() const { return found; }

private:
    enum class Kind
    {
        Unknown,
        Bool,
        IntOrText, // four bytes so far
        Text,
    };
    struct Pin
    {
        Kind kind = Kind::Unknown;
        std::string evidence; // "writePinValue(3, 1 bytes)": what taught the kind
        std::vector<std::string> faultsFound;
    };

    void report(Pin& pin, const std::string& fault, const std::string& line);
    // Whether the bytes are, whole or cut short, one of the last values the
    // host handed: a module that sends back what it was given (a received
    // text, perhaps trimmed to whole units) is not judged by its content.
    bool echoesHanded(std::string_view bytes) const;

    struct Handed
    {
        std::string start; // its first bytes, at most 64
        size_t size = 0;
    };
    std::deque<Handed> recentlyHanded; // the last 256 values, whatever their count

    // Whether the text, ended by a 0 unit, begins a text the host handed: a
    // correct module may send such a text whole or in part (saved to a file
    // and loaded again, say), so a value of that look is the host's text, not
    // one read from past the module's own.
    bool precedesAZeroInHanded(std::string_view units) const;

    std::map<int32_t, std::string> last;
    std::set<std::string, std::less<>> handedTexts; // at most a couple of thousand, short
    // The units before the first 0 unit of each handed text that holds one,
    // at most 4096 of at most 4 KiB; past that, every such text counts as one.
    std::set<std::string, std::less<>> beforeAZero;
    bool beforeAZeroFull = false;
    std::map<int32_t, Pin> pins;
    std::vector<std::string> found;
};

// Whether the bytes are an integer of 8 bytes whose value fits in 32 bits:
// the upper four bytes only repeat the sign of the lower four. (A text of
// four units may look the same: it must not be a text the host handed.)
bool looksLikeWideInt(std::string_view bytes);
// Whether the bytes are a text whose units end (a 0 unit) exactly half way,
// with none before: a byte count taken as twice the text's length, so the
// second half was read from past the text. (A text may hold 0 units: the
// first half must also be a text the host handed the module, and no text the
// host handed may have begun with it and a 0 unit.)
bool looksLikeTwiceItsLength(std::string_view bytes);
} // namespace module_host::validate
