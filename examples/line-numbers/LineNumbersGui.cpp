#include "LineNumbersGui.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <mpsdk/factory/MpFactory.h>

namespace
{
gmpi::IMpUnknown* createLineNumbersGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new LineNumbersGui());
}

// Runs while the library loads: the factory can create the class from then on.
const gmpi_sdk::ClassRegistration registration{2, u"Orvik-Line Numbers", &createLineNumbersGui};

// The whole file, or nothing when it cannot be read.
bool readWholeFile(const std::string& utf8Path, std::string& content)
{
    const std::u8string path(utf8Path.begin(), utf8Path.end());
    std::ifstream stream(std::filesystem::path(path), std::ios::binary);
    if (!stream)
        return false;
    content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad();
}
} // namespace

LineNumbersGui::LineNumbersGui()
{
    // Explicit indices: the host knows the pins by them.
    registerPin(numberedTextPin, pinNumberedText, "pinNumberedText", PinDirection::out);
    registerPin(fileNamePin, pinFileName, "pinFileName", PinDirection::in);
    registerPin(firstNumberPin, pinFirstNumber, &LineNumbersGui::onFirstNumber, "pinFirstNumber", PinDirection::in);
}

void LineNumbersGui::onFirstNumber()
{
    std::string content;
    if (!readWholeFile(pinFileName.getUtf8(), content))
        return; // the numbered text stays as it was
    // Text that is not UTF-8 raises; the framework answers the host's call
    // with a failure code and the pin keeps its value.
    pinNumberedText.assignUtf8(numberLines(content, pinFirstNumber.value));
}

std::string LineNumbersGui::numberLines(const std::string& text, int32_t first)
{
    std::string numbered;
    int64_t number = first;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        numbered += std::to_string(number++) + ": ";
        numbered.append(text, start, end - start);
        start = end;
    }
    return numbered;
}
