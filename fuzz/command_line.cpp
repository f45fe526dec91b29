// Fuzzes what module-host reads from its command line and its --script
// files: the drive-step parser (a script, and steps among arguments), the
// command lines of info/open/load/save, render, show, validate and drive.
//
// The first byte picks the reader; the rest is a script (one step a line)
// or the arguments, separated by zero bytes (no argument can hold one).
//
// Checked besides the sanitizers: a wrong input is refused with UsageError
// and nothing else; an accepted script's steps, each written back as its
// trace line (stepText) and read again as a script, are the same steps (a
// pointer step keeps its action and finite coordinates; its numbers are
// printed rounded); an accepted command line holds values within its
// documented ranges (size 1 to 16384 a side, level 1 to 3, a time limit
// and call budget above 0), a class identifier that is never empty, and,
// for render and show, a module unless help was asked for.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "CommandLine.h"
#include "HostKit.h"
#include "driving/DriveCommand.h"
#include "rendering/DrawingCommandLine.h"
#include "rendering/DriveSteps.h"
#include "validate/ValidateOptions.h"
#include <mpsdk/host/HostError.h>
#include "FuzzCheck.h"

const char* const fuzzerName = "command_line fuzzer";

namespace
{
using namespace module_host;


bool sameStep(const DriveStep& a, const DriveStep& b)
{
    if (a.index() != b.index())
        return false;
    if (const auto* send = std::get_if<SendStep>(&a))
    {
        const auto& other = std::get<SendStep>(b);
        return send->pin == other.pin && send->kind == other.kind && send->rawValue == other.rawValue &&
               send->written == other.written;
    }
    if (const auto* expect = std::get_if<ExpectStep>(&a))
    {
        const auto& other = std::get<ExpectStep>(b);
        return expect->pin == other.pin && expect->kind == other.kind && expect->rawValue == other.rawValue &&
               expect->written == other.written;
    }
    if (const auto* update = std::get_if<UpdateStep>(&a))
        return update->pin == std::get<UpdateStep>(b).pin;
    if (const auto* print = std::get_if<PrintStep>(&a))
        return print->pin == std::get<PrintStep>(b).pin;
    const auto& pointer = std::get<PointerStep>(a);
    const auto& other = std::get<PointerStep>(b);
    return pointer.action == other.action && std::isfinite(other.x) && std::isfinite(other.y);
}

// Each step written back as a line and read again.
void checkRoundTrip(const std::vector<DriveStep>& steps)
{
    for (const DriveStep& step : steps)
    {
        check(std::isfinite(std::get_if<PointerStep>(&step) ? std::get<PointerStep>(step).x : 0.0f) &&
                  std::isfinite(std::get_if<PointerStep>(&step) ? std::get<PointerStep>(step).y : 0.0f),
              "a pointer step kept a coordinate that is not finite");
        const std::string line = stepText(step);
        if (line.find_first_of("\r\n") != std::string::npos)
            continue; // a text that holds a line break cannot be one line of a script
        std::vector<DriveStep> again;
        try
        {
            again = scriptSteps(line, "again");
        }
        catch (const UsageError& error)
        {
            std::fprintf(stderr, "'%s': %s\n", line.c_str(), error.what());
            fail("a step's own trace line was refused as a script line");
        }
        check(again.size() == 1 && sameStep(step, again[0]), "a step read back from its trace line differs");
    }
}

void script(const std::string& text)
{
    std::vector<DriveStep> steps;
    try
    {
        steps = scriptSteps(text, "script");
    }
    catch (const UsageError&)
    {
        return;
    }
    checkRoundTrip(steps);
}

void hostCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    try
    {
        line = CommandLine::parse(arguments);
    }
    catch (const UsageError&)
    {
        return;
    }
    check(!line.classId.empty(), "an empty class identifier was accepted");
    if (line.command != Command::Help && line.command != Command::Version)
        check(!line.text || line.command == Command::Save, "--text was accepted for a command other than save");
}

void drawingCommandLine(std::vector<std::string> arguments, const std::string& command)
{
    // The command's own name as its first operand, as main hands it over.
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), command);
    if (!isDrawingCommand(arguments, command))
        return;
    DrawingCommandLine line;
    try
    {
        line = DrawingCommandLine::parse(arguments, command);
    }
    catch (const UsageError&)
    {
        return;
    }
    if (line.help)
        return;
    check(!line.module.empty(), "a drawing command was accepted without its module");
    if (line.size)
        check(line.size->width >= 1 && line.size->width <= 16384 && line.size->height >= 1 &&
                  line.size->height <= 16384,
              "a size outside 1 to 16384 was accepted");
    checkRoundTrip(line.steps);
}

void driveCommandLine(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), "drive");
    if (!drive::isDriveCommand(arguments))
        return;
    std::vector<DriveStep> steps;
    try
    {
        steps = drive::checkedDriveSteps(arguments);
    }
    catch (const UsageError&)
    {
        return;
    }
    checkRoundTrip(steps);
}

void validateCommandLine(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), "validate");
    if (!validate::isValidateCommand(arguments))
        return;
    validate::ValidateOptions options;
    try
    {
        options = validate::ValidateOptions::parse(arguments);
    }
    catch (const UsageError&)
    {
        return;
    }
    check(options.level >= 1 && options.level <= 3, "a level outside 1 to 3 was accepted");
    check(!options.classId || !options.classId->empty(), "an empty class identifier was accepted");
    check(options.callBudget() > 0, "a call budget of no time was accepted");
    check(std::isfinite(options.timeLimitSeconds) && options.timeLimitSeconds >= 0, "a time limit below 0 was accepted");
}

std::vector<std::string> argumentsOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments{"module-host"};
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.push_back(std::move(current)), current.clear();
        else
            current.push_back(static_cast<char>(data[i]));
    }
    if (!current.empty())
        arguments.push_back(std::move(current));
    return arguments;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    try
    {
        const std::vector<std::string> arguments = argumentsOf(data + 1, size - 1);
        switch (data[0] % 6)
        {
        case 0: script(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)); break;
        case 1: hostCommandLine(arguments); break;
        case 2: drawingCommandLine(arguments, "render"); break;
        case 3: drawingCommandLine(arguments, "show"); break;
        case 4: validateCommandLine(arguments); break;
        default: driveCommandLine(arguments); break;
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "command_line fuzzer: %s\n", error.what());
        fail("an exception other than UsageError came out");
    }
    return 0;
}
