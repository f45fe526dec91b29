#pragma once

// The wide-text pin, with its UTF-8 entry and exit.

#include <string>

#include "MpGuiPin.h"

class StringGuiPin : public MpGuiPin<std::u16string>
{
public:
    // Stores and transmits v when it differs from the value; answers v.
    const std::u16string& assign(const std::u16string& v);

    // Converts utf8 to wide text, then acts as assign (the converted text is
    // moved into the value, never copied). Bad UTF-8 raises
    // std::range_error("bad conversion") before anything changes or is sent.
    // Answers utf8.
    const std::string& assignUtf8(const std::string& utf8);

    // The value as UTF-8; nothing changes.
    std::string getUtf8() const;
};
