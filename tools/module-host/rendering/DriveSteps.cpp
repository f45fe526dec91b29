/*
 * Turns words into drive steps and steps back into text. takeStep parses a single step: it reads
 * the name, hands the rest to the reader for that kind of step, and moves the index at past each
 * word used, so a caller can go on from there with the next step. scriptSteps splits a script into
 * words line by line and passes them through the same takeStep, so a script line and a list of
 * arguments follow the same rules. Values are checked and put into wire form while parsing, so a
 * malformed one ends in a UsageError instead of a step.
 */
#include "DriveSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/GuiObject.h>
#include "OptionValues.h"
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/TextEncoding.h>

namespace module_host
{
namespace
{
// The result refers into arguments, so it is valid only while that vector is unchanged. The texts
// in step and what make up the message, as in "send: missing VALUE".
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
    // strtof stops at the first character it cannot use, so end must reach the end of the text:
    // "12px" stops after 12 and is refused. Empty text needs its own test, since end is then both
    // its start and its end. isfinite refuses "inf", "nan" and numbers too large for a float, such
    // as 1e99.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        throw UsageError(std::string("pointer: ") + name + " needs a number, not '" + text + "'");
    return value;
}

int32_t pinIndex(const std::vector<std::string>& arguments, size_t& at, const std::string& step)
{
    const std::string& pin = part(arguments, at++, step, "PIN");
    // The upper bound keeps the cast to int32_t below from losing anything.
    const auto index = integerInRange(pin, 0, INT32_MAX);
    if (!index)
        throw UsageError(step + ": PIN needs a pin index from 0, not '" + pin + "'");
    return static_cast<int32_t>(*index);
}

// PIN KIND VALUE of send and expect.
template <typename Step> Step valueStep(const std::vector<std::string>& arguments, size_t& at, const std::string& name)
{
    // Step is SendStep or ExpectStep, which have the same four fields. Both are encoded here
    // alike, so an expected value is held in the same form as one to send.
    Step step;
    step.pin = pinIndex(arguments, at, name);
    step.kind = part(arguments, at++, name, "the kind (int, bool or text)");
    step.written = part(arguments, at++, name, "VALUE");
    if (step.kind == "int")
    {
        const auto value = integerInRange(step.written, INT32_MIN, INT32_MAX);
        if (!value)
            throw UsageError(name + ": an int value needs a 32-bit integer, not '" + step.written + "'");
        step.rawValue = intWireForm(static_cast<int32_t>(*value));
    }
    else if (step.kind == "bool")
    {
        if (step.written != "true" && step.written != "false")
            throw UsageError(name + ": a bool value is true or false, not '" + step.written + "'");
        step.rawValue = boolWireForm(step.written == "true");
    }
    else if (step.kind == "text")
    {
        if (firstInvalidUtf8(step.written))
            throw UsageError(name + ": a text value must be UTF-8 text");
        step.rawValue = textWireForm(utf16FromUtf8(step.written));
    }
    else
        throw UsageError(name + ": the kind is int, bool or text, not '" + step.kind + "'");
    return step;
}

// The order must follow the alternatives of DriveStep, because stepName uses the variant's index
// as the position here: a PointerStep has index 1 and gives "pointer". A new step needs its name
// at the matching place.
constexpr const char* stepNames[] = {"send", "pointer", "expect", "update", "print"};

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
    if (at >= arguments.size())
        return false;
    for (const char* name : stepNames)
        if (arguments[at] == name)
            return true;
    return false;
}

DriveStep takeStep(const std::vector<std::string>& arguments, size_t& at)
{
    // Past the end, at() throws std::out_of_range and not UsageError, so callers check with
    // startsStep first.
    const std::string& name = arguments.at(at++);
    if (name == "send")
        return valueStep<SendStep>(arguments, at, name);
    if (name == "expect")
        return valueStep<ExpectStep>(arguments, at, name);
    if (name == "update")
        return UpdateStep{pinIndex(arguments, at, name)};
    if (name == "print")
        return PrintStep{pinIndex(arguments, at, name)};
    if (name == "pointer")
        return pointerStep(arguments, at);
    throw UsageError("unknown step '" + name + "' (send, update, expect, print or pointer)");
}

const char* stepName(const DriveStep& step)
{
    return stepNames[step.index()];
}

std::vector<DriveStep> scriptSteps(const std::string& script, const std::string& scriptName)
{
    std::vector<DriveStep> steps;
    size_t lineStart = 0;
    // Blank and comment lines are counted too, so the number in a message is the one an editor
    // shows.
    for (int lineNumber = 1; lineStart < script.size(); ++lineNumber)
    {
        size_t lineEnd = script.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = script.size();
        std::string line = script.substr(lineStart, lineEnd - lineStart);
        // For a last line without a newline this is one past the script's size, which ends the
        // loop.
        lineStart = lineEnd + 1;
        // Takes off the carriage return of a CRLF line end, which would otherwise become part of
        // the last word or text value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Words separated by blanks; the value of a text step is the rest of
        // its line after one blank, spaces included.
        std::vector<std::string> words;
        size_t at = 0;
        while (at < line.size())
        {
            // Tested before blanks are skipped, so that the text keeps its own leading spaces.
            // "send 0 text  hi" gives " hi"; "send 0 text " gives an empty value; without that
            // last blank the loop ends at three words and takeStep reports the missing VALUE.
            if (words.size() == 3 && (words[0] == "send" || words[0] == "expect") && words[2] == "text")
            {
                words.push_back(line.substr(at + 1)); // at is the blank after the kind
                break;
            }
            const size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string::npos)
                break;
            // The last word has no blank after it; find_first_of then answers npos, which min cuts
            // down to the line's length.
            const size_t end = std::min(line.find_first_of(" \t", start), line.size());
            words.push_back(line.substr(start, end - start));
            at = end;
        }
        // A word has at least one character, so words[0][0] exists. Blanks may stand before the #.
        if (words.empty() || words[0][0] == '#')
            continue;
        try
        {
            size_t taken = 0;
            if (!startsStep(words, 0))
                throw UsageError("unknown step '" + words[0] + "' (send, update, expect, print or pointer)");
            steps.push_back(takeStep(words, taken));
            // A script line holds exactly one step. "update 3 4" takes two words and leaves the
            // third, so '4' is reported as unexpected.
            if (taken < words.size())
                throw UsageError(std::string(stepName(steps.back())) + ": unexpected '" + words[taken] + "'");
        }
        catch (const UsageError& error)
        {
            // Thrown again with the place in front, since the parsers above know nothing of
            // scripts.
            throw UsageError(scriptName + ", line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    return steps;
}

std::string stepText(const DriveStep& step)
{
    if (const auto* send = std::get_if<SendStep>(&step))
        return "send " + std::to_string(send->pin) + " " + send->kind + " " + send->written;
    if (const auto* expect = std::get_if<ExpectStep>(&step))
        return "expect " + std::to_string(expect->pin) + " " + expect->kind + " " + expect->written;
    if (const auto* update = std::get_if<UpdateStep>(&step))
        return "update " + std::to_string(update->pin);
    if (const auto* print = std::get_if<PrintStep>(&step))
        return "print " + std::to_string(print->pin);
    // The four other alternatives have returned by now, so this get cannot throw.
    const auto& pointer = std::get<PointerStep>(step);
    // In the order of PointerStep::Action, whose value is the index.
    static const char* const actions[] = {"down", "move", "up"};
    return std::string("pointer ") + actions[pointer.action] + " " + coordinateText(pointer.x) + " " +
           coordinateText(pointer.y);
}
} // namespace module_host
