#include <mpsdk/host/PinRecorder.h>

#include <mpsdk/host/TextEncoding.h>

namespace mpsdk::host
{
void PinRecorder::declare(int32_t pinIndex, PinKind kind, std::string name)
{
    labels[pinIndex] = Label{kind, std::move(name), true};
}

// A declared label wins: a kind learned from the host replaces only a missing or an earlier
// learned one, and carries no name.
void PinRecorder::learnFromHost(int32_t pinIndex, PinKind kind)
{
    const auto found = labels.find(pinIndex);
    if (found == labels.end() || !found->second.declared)
        labels[pinIndex] = Label{kind, {}, false};
}

std::optional<PinKind> PinRecorder::kindOf(int32_t pinIndex) const
{
    const auto found = labels.find(pinIndex);
    if (found == labels.end())
        return std::nullopt;
    return found->second.kind;
}

bool PinRecorder::record(int32_t pinIndex, int32_t byteCount, const void* data)
{
    if (byteCount < 0 || (byteCount > 0 && data == nullptr))
    {
        trace.line("pin " + std::to_string(pinIndex) + ": unreadable value of " + std::to_string(byteCount) +
                   " bytes");
        return false;
    }
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(byteCount));
    if (trace.on())
    {
        const auto label = labels.find(pinIndex);
        std::string line = "pin " + std::to_string(pinIndex) + " ";
        if (label == labels.end())
            line += byteListing(bytes);
        else
        {
            if (!label->second.name.empty())
                line += label->second.name + " ";
            line += std::string(kindName(label->second.kind)) + " " + readableValue(label->second.kind, bytes);
        }
        trace.line(line);
    }
    sent[pinIndex].push_back(bytes);
    ordered.push_back({pinIndex, std::move(bytes)});
    return true;
}

std::optional<std::string> PinRecorder::lastValue(int32_t pinIndex) const
{
    const auto found = sent.find(pinIndex);
    if (found == sent.end() || found->second.empty())
        return std::nullopt;
    return found->second.back();
}

std::optional<std::string> PinRecorder::lastText(int32_t pinIndex) const
{
    const auto value = lastValue(pinIndex);
    if (!value)
        return std::nullopt;
    return utf8FromUtf16(
        unitsFromLittleEndian(reinterpret_cast<const unsigned char*>(value->data()), value->size()));
}

std::vector<std::string> PinRecorder::values(int32_t pinIndex) const
{
    const auto found = sent.find(pinIndex);
    return found == sent.end() ? std::vector<std::string>() : found->second;
}

// Looks for a true directly followed by a false. high holds the previous value and starts false,
// so the values false, true give no pulse, while false, true, false do.
bool PinRecorder::pulsed(int32_t pinIndex) const
{
    bool high = false;
    for (const std::string& value : values(pinIndex))
    {
        const bool now = boolFromWireForm(value);
        if (high && !now)
            return true;
        high = now;
    }
    return false;
}
} // namespace mpsdk::host
