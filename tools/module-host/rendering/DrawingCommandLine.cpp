/*
 * Turns the arguments of render and show into one DrawingCommandLine. isDrawingCommand first
 * decides whether the command line belongs to a command, then parse walks the arguments once,
 * collecting options, operands and steps, and checks what is required at the end. Both commands
 * share this loop, and the render flag decides which options are recognised. Wrong input is
 * reported by throwing UsageError.
 */
#include "DrawingCommandLine.h"

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "OptionValues.h"
#include <mpsdk/interfaces/Dialogs.h>

namespace module_host
{
namespace
{
// isDrawingCommand uses this to step over option values, so an option with a value that parse
// accepts must be listed here too. Otherwise its value would be taken for the first operand.
bool takesValue(const std::string& argument)
{
    return argument == "--class" || argument == "--subtype" || argument == "--size" || argument == "-o" ||
           argument == "--output" || argument == "--screenshot" || argument == "--script" || argument == "--pin" ||
           argument == "--open" || argument == "--save" || argument == "--resources";
}

// The picture option of the command at arguments[i], if it is one.
std::optional<std::string> pictureOption(const std::vector<std::string>& arguments, size_t& i, bool render)
{
    if (!render)
        return optionValue(arguments, i, "--screenshot");
    if (auto shortForm = optionValue(arguments, i, "-o"))
        return shortForm;
    return optionValue(arguments, i, "--output");
}
} // namespace

MpSize sizeValue(const std::string& text)
{
    // Split at the first 'x': "640x480" gives 640 and 480. "0x480" fails on the range, and a text
    // without an 'x' goes straight to the error.
    const size_t cross = text.find('x');
    if (cross != std::string::npos)
    {
        const auto width = integerInRange(text.substr(0, cross), 1, 16384);
        const auto height = integerInRange(text.substr(cross + 1), 1, 16384);
        if (width && height)
            return MpSize{static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
    }
    throw UsageError("--size needs WxH, each from 1 to 16384, not '" + text + "'");
}

DrawingCommandLine DrawingCommandLine::parse(const std::vector<std::string>& arguments, const std::string& command)
{
    const bool render = command == "render";
    DrawingCommandLine line;
    bool commandSeen = false;
    for (size_t i = 1; i < arguments.size();)
    {
        const std::string& argument = arguments[i];
        // Steps are recognised only once the command and the module are known, so a module file
        // whose name looks like a step is still taken as the module.
        if (commandSeen && !line.module.empty() && startsStep(arguments, i))
        {
            // takeStep moves i past the whole step itself, so the continue avoids the increment at
            // the end of the loop.
            line.steps.push_back(takeStep(arguments, i));
            continue;
        }
        if (argument == "-h" || argument == "--help")
            line.help = true;
        else if (argument == "--trace")
            line.trace = true;
        else if (auto id = optionValue(arguments, i, "--class"))
            line.classId = classIdentifier(*id);
        else if (auto subType = optionValue(arguments, i, "--subtype"))
            line.subType = subTypeValue(*subType);
        else if (auto script = optionValue(arguments, i, "--script"))
            line.script = std::move(script);
        else if (auto size = optionValue(arguments, i, "--size"))
            line.size = sizeValue(*size);
        else if (auto picture = pictureOption(arguments, i, render))
            line.picture = std::move(picture);
        else if (!render && argument == "--watch")
            line.watch = true;
        else if (auto pin = render ? std::nullopt : optionValue(arguments, i, "--pin"))
            line.pins.push_back(declaredPin(*pin));
        else if (auto open = render ? std::nullopt : optionValue(arguments, i, "--open"))
            line.dialogAnswers.emplace_back(MP_FILE_DIALOG_OPEN, *open);
        else if (auto save = render ? std::nullopt : optionValue(arguments, i, "--save"))
            line.dialogAnswers.emplace_back(MP_FILE_DIALOG_SAVE, *save);
        else if (auto folder = render ? std::nullopt : optionValue(arguments, i, "--resources"))
            line.resources = std::move(folder);
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError(command + ": unknown option '" + argument + "'");
        else if (!commandSeen)
            commandSeen = true; // the command's own name
        else if (line.module.empty())
            line.module = argument;
        else
            throw UsageError(command + ": unknown step '" + argument + "' (send, update, expect, print or pointer)");
        ++i;
    }
    // Help returns before the checks for required arguments, so "show --help" works without a
    // module. A wrong option anywhere on the line has already thrown by then.
    if (line.help)
        return line;
    if (line.module.empty())
        throw UsageError(command + ": missing MODULE");
    if (line.classId.empty())
        throw UsageError(command + ": missing --class");
    // Only render insists on a size and a picture; for show both stay empty, which means the
    // object's own size and an open window.
    if (render && !line.size)
        throw UsageError("render: missing --size");
    if (render && !line.picture)
        throw UsageError("render: missing -o FILE.png");
    return line;
}

bool isDrawingCommand(const std::vector<std::string>& arguments, const std::string& command)
{
    // Index 0 is the program's name. The first argument that is neither an option nor an option's
    // value decides: "--size 200x100 show m" is a show command, while "m show" is not.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument[0] == '-')
        {
            if (takesValue(argument))
                ++i;
            continue;
        }
        return argument == command;
    }
    // A command line holding nothing but options names no command.
    return false;
}
} // namespace module_host
