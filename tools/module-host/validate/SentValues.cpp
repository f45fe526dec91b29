/*
 * Judges the values a module sends on its pins by their byte count and content, learning each
 * pin's kind as it goes. A value passes tests for an odd count, a widened int and a doubled text
 * length before its kind is compared, and the first test it fails ends the work, so a faulty value
 * teaches the pin nothing. Texts handed to the module are remembered because they excuse or
 * confirm a suspicion; they must be recorded before the module sends a value that depends on them.
 */
#include "SentValues.h"

#include <algorithm>

namespace module_host::validate
{
namespace
{
// Joins two bytes with the low one first: 0x41 0x00 gives 0x0041. The caller must make sure that
// byte 2 * unit + 1 exists.
uint16_t unitAt(std::string_view bytes, size_t unit)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * unit]) |
                                 static_cast<unsigned char>(bytes[2 * unit + 1]) << 8);
}
} // namespace

bool looksLikeWideInt(std::string_view bytes)
{
    if (bytes.size() != 8)
        return false;
    // Byte 3 holds the sign of the lower half. 05 00 00 00 00 00 00 00 (5) and FE followed by
    // seven FF (-2) match; 05 00 00 00 01 00 00 00 does not.
    const char sign = (static_cast<unsigned char>(bytes[3]) & 0x80) ? '\xFF' : '\0';
    return std::all_of(bytes.begin() + 4, bytes.end(), [sign](char byte) { return byte == sign; });
}

bool looksLikeTwiceItsLength(std::string_view bytes)
{
    if (bytes.size() < 4 || bytes.size() % 4 != 0)
        return false;
    // For 8 bytes this is 2: units 0 and 1 must be non-zero and unit 2 must be 0, whatever unit 3
    // holds.
    const size_t half = bytes.size() / 4; // in units
    for (size_t unit = 0; unit < half; ++unit)
        if (unitAt(bytes, unit) == 0)
            return false;
    return unitAt(bytes, half) == 0;
}

void SentValues::sent(int32_t index, std::string_view bytes, const std::string& call)
{
    // Stored before any test, so lastValues also shows values that were found faulty.
    last[index] = std::string(bytes);
    Pin& pin = pins[index];
    const size_t count = bytes.size();
    const std::string what = "writePinValue(" + std::to_string(index) + ", " + std::to_string(count) + " bytes)";
    const std::string during = call.empty() ? std::string() : ", sent during " + call;

    if (count % 2 == 1 && count != 1)
    {
        report(pin, "odd", what + ": a byte count no kind of value has (bool 1, int 4, text an even count)" + during);
        return;
    }
    if (looksLikeWideInt(bytes) && pin.kind != Kind::Text && handedTexts.count(bytes) == 0 && !echoesHanded(bytes))
    {
        report(pin, "wide int",
               what + ": an int of 8 bytes (its upper four bytes only repeat the sign; an int is 4 bytes)" + during);
        return;
    }
    if (looksLikeTwiceItsLength(bytes) && handedTexts.count(bytes.substr(0, count / 2)) > 0 && !echoesHanded(bytes) &&
        !precedesAZeroInHanded(bytes.substr(0, count / 2)))
    {
        report(pin, "twice",
               what + ": a text whose count is twice its length (its units end at byte " +
                   std::to_string(count / 2) + "; the rest was read from past the text)" + during);
        return;
    }

    // A count of 4 is ambiguous and fits both an int and a text of two units, so IntOrText and
    // Text accept each other below. A count of 0 is a text.
    const Kind shown = count == 1 ? Kind::Bool : count == 4 ? Kind::IntOrText : Kind::Text;
    const bool fits = pin.kind == Kind::Unknown || pin.kind == shown ||
                      (pin.kind == Kind::IntOrText && shown == Kind::Text) ||
                      (pin.kind == Kind::Text && shown == Kind::IntOrText);
    if (!fits)
    {
        // Indexed by the numeric value of Kind, so the order must follow the enum. The empty first
        // entry is not reached, since an Unknown pin fits everything.
        static const char* const names[] = {"", "a bool", "an int or a text", "a text"};
        report(pin, "kind",
               what + ": pin " + std::to_string(index) + " sent " + pin.evidence + " before, so it is " +
                   names[static_cast<int>(pin.kind)] + "; this count fits no value of that kind" + during);
        return;
    }
    // Knowledge only gets narrower: 4 bytes and then 10 turn IntOrText into Text, and a later 4
    // leaves it at Text.
    if (pin.kind == Kind::Unknown || (pin.kind == Kind::IntOrText && shown == Kind::Text))
    {
        pin.kind = shown;
        pin.evidence = std::to_string(count) + " bytes";
    }
}

void SentValues::handed(std::string_view units, bool keep)
{
    for (size_t unit = 0; 2 * unit + 1 < units.size(); ++unit)
        if (unitAt(units, unit) == 0)
        {
            const size_t before = 2 * unit;
            // A beginning that is already stored does not set the full flag, even when the set has
            // reached its limit.
            if (beforeAZero.size() < 4096 && before <= 4096)
                beforeAZero.emplace(units.substr(0, before));
            else if (!beforeAZero.count(units.substr(0, before)))
                beforeAZeroFull = true;
            break;
        }
    // The start is cut to 64 bytes but the full size is kept, so echoesHanded can still tell
    // whether a longer value could be part of this one.
    recentlyHanded.push_back({std::string(units.substr(0, 64)), units.size()});
    if (recentlyHanded.size() > 256)
        recentlyHanded.pop_front();
    // Texts of two units or more, short ones only, at most a couple of thousand.
    if (units.size() < 4 || units.size() % 2 != 0 || (!keep && (units.size() > 64 || handedTexts.size() >= 2048)))
        return;
    handedTexts.emplace(units);
}

bool SentValues::echoesHanded(std::string_view bytes) const
{
    // Beyond 64 bytes only the size is compared: the first 80 bytes of a handed 100-byte value
    // match by their first 64 bytes and because 80 is not more than 100.
    const std::string_view start = bytes.substr(0, 64);
    return std::any_of(recentlyHanded.begin(), recentlyHanded.end(), [&](const Handed& handed) {
        return bytes.size() <= handed.size && std::string_view(handed.start).substr(0, start.size()) == start;
    });
}

bool SentValues::precedesAZeroInHanded(std::string_view units) const
{
    return beforeAZeroFull || beforeAZero.count(units) > 0;
}

void SentValues::report(Pin& pin, const std::string& fault, const std::string& line)
{
    // Compares the short fault key, not the line, because the line contains the count and the call
    // and would differ each time.
    if (std::find(pin.faultsFound.begin(), pin.faultsFound.end(), fault) != pin.faultsFound.end())
        return;
    pin.faultsFound.push_back(fault);
    found.push_back(line);
}
} // namespace module_host::validate
