/*
 * Turns the strings given to options into checked values. optionValue finds the value and moves
 * the caller's index; classIdentifier and subTypeValue convert such text and throw UsageError when
 * it is wrong. integerInRange answers nothing instead, which leaves the wording of the error to
 * its caller.
 */
#include "OptionValues.h"

#include <cerrno>
#include <cstdlib>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/TextEncoding.h>

namespace module_host
{
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, size_t& i, const std::string& name)
{
    const std::string& argument = arguments[i];
    if (argument == name)
    {
        if (i + 1 >= arguments.size())
            throw UsageError("option " + name + " needs a value");
        // i ends on the value itself, so the caller's loop still steps once to reach the next
        // argument.
        return arguments[++i];
    }
    // Including the "=" keeps --text from matching --textual=x. "--text=" gives an empty value,
    // not a missing one.
    if (argument.rfind(name + "=", 0) == 0)
        return argument.substr(name.size() + 1);
    return std::nullopt;
}

std::optional<long long> integerInRange(const std::string& text, long long least, long long most)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // strtoll stops at the first character it cannot use, so the end test refuses "12x". On
    // overflow it returns the nearest long long, which could lie within the limits, hence the
    // ERANGE test.
    if (text.empty() || end != start + text.size() || text.find_first_of(" \t\n") != std::string::npos ||
        errno == ERANGE || value < least || value > most)
        return std::nullopt;
    return value;
}

std::u16string classIdentifier(const std::string& utf8)
{
    if (utf8.empty())
        throw UsageError("--class needs a class identifier");
    if (firstInvalidUtf8(utf8))
        throw UsageError("--class: the identifier is not UTF-8 text");
    return utf16FromUtf8(utf8);
}
int32_t subTypeValue(const std::string& text)
{
    const std::optional<long long> value = integerInRange(text, INT32_MIN, INT32_MAX);
    if (!value)
        throw UsageError("--subtype needs a 32-bit integer, not '" + text + "'");
    return static_cast<int32_t>(*value);
}
} // namespace module_host
