#pragma once

// The wide-text pin, with its UTF-8 entry and exit.

#include <cstddef>
#include <string>

#include <mpsdk/gui/MpGuiPin.h>

class StringGuiPin : public MpGuiPin<std::u16string>
{
public:
    // The most 16-bit units a text pin carries whole: its raw form's byte
    // count (2 per unit) is a signed 32-bit number.
    static constexpr size_t maxUnits = PinRawForm<std::u16string>::maxUnits;
    // The most UTF-8 bytes a text of maxUnits units can take (3 per unit).
    static constexpr size_t maxUtf8Bytes = 3 * maxUnits;

    // Stores and transmits v when it differs from the value; answers v. A
    // text longer than maxUnits raises std::length_error before anything
    // changes or is sent: a text is carried whole or not at all.
    const std::u16string& assign(const std::u16string& v);

    // Converts utf8 to wide text, then acts as assign (the converted text is
    // moved into the value, never copied). Bad UTF-8 raises
    // std::range_error("bad conversion"), and a text whose wide form is
    // longer than maxUnits std::length_error, before anything changes or is
    // sent. Answers utf8.
    const std::string& assignUtf8(const std::string& utf8);

    // The value as UTF-8; nothing changes.
    std::string getUtf8() const;
};
