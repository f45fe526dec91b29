#pragma once

// "Orvik-Line Numbers": reads a UTF-8 text file and sends its lines back,
// each with its number in front. An example of a module on the mpsdk
// framework: a GUI object that draws nothing, with two text pins and an int
// pin, one pin callback, and its class registered with the factory at load.

#include <cstdint>
#include <string>

#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>
#include <mpsdk/gui/StringGuiPin.h>

class LineNumbersGui final : public SeGuiInvisibleBase
{
public:
    // The pins by index, as the host addresses them.
    static constexpr int32_t numberedTextPin = 0; // text out: the numbered lines
    static constexpr int32_t fileNamePin = 1;     // text in: the file, a UTF-8 path
    static constexpr int32_t firstNumberPin = 5;  // int in: the first line's number; an update numbers the file

    LineNumbersGui();

    // The text with each line prefixed by its number, counting from first:
    // "1: ...". A last line without its line end keeps none.
    static std::string numberLines(const std::string& text, int32_t first);

private:
    void onFirstNumber();

    StringGuiPin pinNumberedText;
    StringGuiPin pinFileName;
    MpGuiPin<int> pinFirstNumber;
};
