#include "DriveSteps.h"

#include <cmath>
#include <cstdlib>

#include "HostError.h"
#include "OptionValues.h"
#include "PinWireForm.h"
#include "TextEncoding.h"

namespace module_host
{
namespace
{
const std::string& part(const std::vector<std::string>& arguments, size_t at, const std::string& step,
                        const char* what)
{
    if (at >= arguments.size())
        throw UsageError(step + ": missing " + what);
    return arguments[at];
}

float coordinate(const std::string& text, const char* name)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        throw UsageError(std::string("pointer: ") + name + " needs a number, not '" + text + "'");
    return value;
}

SendStep sendStep(const std::vector<std::string>& arguments, size_t& at)
{
    SendStep step;
    const std::string& pin = part(arguments, at++, "send", "PIN");
    const auto index = integerInRange(pin, 0, INT32_MAX);
    if (!index)
        throw UsageError("send: PIN needs a pin index from 0, not '" + pin + "'");
    step.pin = static_cast<int32_t>(*index);
    step.kind = part(arguments, at++, "send", "the kind (int, bool or text)");
    step.written = part(arguments, at++, "send", "VALUE");
    if (step.kind == "int")
    {
        const auto value = integerInRange(step.written, INT32_MIN, INT32_MAX);
        if (!value)
            throw UsageError("send: an int value needs a 32-bit integer, not '" + step.written + "'");
        step.rawValue = intWireForm(static_cast<int32_t>(*value));
    }
    else if (step.kind == "bool")
    {
        if (step.written != "true" && step.written != "false")
            throw UsageError("send: a bool value is true or false, not '" + step.written + "'");
        step.rawValue = boolWireForm(step.written == "true");
    }
    else if (step.kind == "text")
    {
        if (firstInvalidUtf8(step.written))
            throw UsageError("send: a text value must be UTF-8 text");
        step.rawValue = textWireForm(utf16FromUtf8(step.written));
    }
    else
        throw UsageError("send: the kind is int, bool or text, not '" + step.kind + "'");
    return step;
}

PointerStep pointerStep(const std::vector<std::string>& arguments, size_t& at)
{
    PointerStep step;
    const std::string& action = part(arguments, at++, "pointer", "down, move or up");
    if (action == "down")
        step.action = PointerStep::down;
    else if (action == "move")
        step.action = PointerStep::move;
    else if (action == "up")
        step.action = PointerStep::up;
    else
        throw UsageError("pointer: the action is down, move or up, not '" + action + "'");
    step.x = coordinate(part(arguments, at++, "pointer", "X"), "X");
    step.y = coordinate(part(arguments, at++, "pointer", "Y"), "Y");
    return step;
}
} // namespace

bool startsStep(const std::vector<std::string>& arguments, size_t at)
{
    return at < arguments.size() && (arguments[at] == "send" || arguments[at] == "pointer");
}

DriveStep takeStep(const std::vector<std::string>& arguments, size_t& at)
{
    const std::string& name = arguments.at(at++);
    if (name == "send")
        return sendStep(arguments, at);
    if (name == "pointer")
        return pointerStep(arguments, at);
    throw UsageError("unknown step '" + name + "' (send or pointer)");
}

std::string stepText(const DriveStep& step)
{
    if (const auto* send = std::get_if<SendStep>(&step))
        return "send " + std::to_string(send->pin) + " " + send->kind + " " + send->written;
    const auto& pointer = std::get<PointerStep>(step);
    static const char* const actions[] = {"down", "move", "up"};
    return std::string("pointer ") + actions[pointer.action] + " " + std::to_string(pointer.x) + " " +
           std::to_string(pointer.y);
}
} // namespace module_host
