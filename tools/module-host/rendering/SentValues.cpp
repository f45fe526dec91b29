#include "SentValues.h"

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/interfaces/ResultCodes.h>

namespace module_host
{
int32_t SentValues::write(int32_t pinIndex, int32_t size, const void* data)
{
    if (size < 0 || (size > 0 && data == nullptr))
    {
        trace.line("host: writePinValue(" + std::to_string(pinIndex) + ") with an unreadable value of " +
                   std::to_string(size) + " bytes");
        return gmpi::MpResultFail;
    }
    SentValue value{pinIndex, std::string(static_cast<const char*>(data), static_cast<size_t>(size))};
    trace.line(text(value));
    pins.record(pinIndex, size, data);
    sent.push_back(std::move(value));
    return gmpi::MpResultOk;
}

std::string sentValueText(const SentValue& value)
{
    const std::string pin = "pin " + std::to_string(value.pin) + " ";
    if (value.bytes.size() == 4)
        return pin + "int " + std::to_string(intFromWireForm(value.bytes));
    if (value.bytes.size() == 1)
        return pin + "bool " + (boolFromWireForm(value.bytes) ? "true" : "false");
    return pin + byteListing(value.bytes);
}
} // namespace module_host

namespace module_host
{
void SentValues::declare(int32_t pinIndex, PinKind kind, const std::string& name)
{
    declared[pinIndex] = {kind, name};
    pins.declare(pinIndex, kind, name);
}

std::string SentValues::text(const SentValue& value) const
{
    const auto found = declared.find(value.pin);
    if (found == declared.end())
        return sentValueText(value);
    std::string line = "pin " + std::to_string(value.pin) + " ";
    if (!found->second.second.empty())
        line += found->second.second + " ";
    return line + kindName(found->second.first) + " " + readableValue(found->second.first, value.bytes);
}
} // namespace module_host
