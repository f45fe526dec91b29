#include "LineNumbersGui.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/factory/ModuleDiagnostics.h>

namespace
{
// Runs while the library loads: the factory can create the class from then on.
const auto registration = gmpi_sdk::ClassRegistration::of<LineNumbersGui>(2, u"Orvik-Line Numbers");

// The whole file, or nothing when it cannot be read (no such file, a folder,
// a read error).
bool readWholeFile(const std::string& utf8Path, std::string& content)
{
    const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    try
    {
        content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    catch (const std::ios_base::failure&)
    {
        return false; // the library reports some read errors by exception
    }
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
    // Text that is not UTF-8 cannot go on a text pin (the conversion raises):
    // the numbered text stays as it was, and the developer is told why.
    try
    {
        pinNumberedText.assignUtf8(numberLines(content, pinFirstNumber.value));
    }
    catch (const std::exception&)
    {
        gmpi_sdk::tellDeveloper("the file is not UTF-8 text: the numbered text stays as it was");
    }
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
