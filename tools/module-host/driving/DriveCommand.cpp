/*
 * Implements the drive command from argument list to exit status. parse turns the arguments into a
 * DriveLine without opening the script or loading the module, and drive then gathers the steps,
 * prepares the recorder and dialog answers, opens the session and runs the steps. Failures travel
 * as exceptions up to runDriveCommand, which alone turns them into messages and exit codes.
 * checkedDriveSteps uses the same parse, so its checks match those of a real run.
 */
#include "DriveCommand.h"

#include <iostream>

#include "HostKit.h"
#include "DescribedPins.h"
#include "OptionValues.h"
#include "TextFilePins.h"
#include "driving/StepRunner.h"
#include "rendering/DrawingCommandLine.h"
#include "workbench/PanelPins.h"
#include "rendering/DriveSteps.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::drive
{
namespace
{
// Printed at the top of the help and also after each usage error.
constexpr const char* usage = "Usage: module-host drive MODULE --class ID [--subtype N] [OPTION]... [STEP]...";

// Repeats facts held in code, such as the 100x100 default in DriveLine and the option names in
// parse, so a change there needs one here too.
constexpr const char* help =
    "Create an object of the module's class (of either generation, a drawing object\n"
    "too), attach the host, and run the steps on its pins, by pin index, in order.\n"
    "A composited drawing object is placed at WxH pixels first.\n"
    "\n"
    "Steps:\n"
    "  send PIN int|bool|text VALUE    deliver a value to the pin, then announce it\n"
    "  update PIN                      announce an update of the pin, no value\n"
    "  expect PIN int|bool|text VALUE  fail unless the last value the module sent on\n"
    "                                  the pin is this one\n"
    "  print PIN                       print the last value the module sent on the pin\n"
    "  pointer down|move|up X Y        the pointer at (X, Y) of a composited drawing\n"
    "                                  object; the left button is held from down to up\n"
    "\n"
    "Options:\n"
    "      --class ID          the class to create (required)\n"
    "      --subtype N         its sub-type in the factory (default 2)\n"
    "      --script FILE       run the steps in FILE, one a line, before those given\n"
    "                          here; empty lines and lines starting with # are left\n"
    "                          out; a text value is the rest of its line\n"
    "      --open FILE         answer the next open dialog with FILE (repeatable)\n"
    "      --save FILE         answer the next save dialog with FILE (repeatable);\n"
    "                          a dialog with no answer left is cancelled\n"
    "      --resources DIR     resolve a resource of type \"Text\" named NAME to the\n"
    "                          full path of DIR/NAME when that file exists\n"
    "      --size WxH          where a composited drawing object is placed, each side\n"
    "                          1 to 16384 (default 100x100)\n"
    "      --pin N:KIND[:NAME] show pin N's values as KIND (int, bool or text) in\n"
    "                          the trace and in print, named NAME\n"
    "      --trace             show each value the module sends (pin index, kind,\n"
    "                          value), each call into the module with its answer,\n"
    "                          each host call and the module's messages, on\n"
    "                          standard error\n"
    "  -h, --help              show this help and exit\n"
    "\n"
    "A pin's kind in the trace is the one declared with --pin, else the one the\n"
    "module describes (module-host info lists them), else the kind of the last\n"
    "value sent to it; values on other pins are shown as bytes. With --trace the\n"
    "messages the module leaves for its developer are shown too.\n"
    "\n"
    "Exit status: 0 on success, 1 when the run failed or an expectation was not met,\n"
    "2 on wrong arguments.\n";

// What parse found, before any of it is acted on. The script is held as a path only, and steps has
// just those given on the command line; drive joins the two.
struct DriveLine
{
    bool help = false;
    SessionSettings settings;
    // Open and save answers share one list in the order given, each tagged with its dialog kind.
    std::vector<std::pair<int32_t, std::string>> dialogAnswers; // kind, file
    std::vector<DeclaredPin> pins;
    std::optional<std::string> script;
    MpSize size{100, 100};
    bool trace = false;
    std::vector<DriveStep> steps;
};

// Options may stand before or after the command name and MODULE, while steps count only after
// both. For "drive m.dll --class X print 3", the first word sets commandSeen, the second becomes
// the module, --class takes X, and "print 3" goes to takeStep.
DriveLine parse(const std::vector<std::string>& arguments)
{
    DriveLine line;
    bool commandSeen = false;
    // The header has no increment because the branches consume different numbers of arguments.
    for (size_t i = 1; i < arguments.size();)
    {
        const std::string& argument = arguments[i];
        // Steps are tried before options so that a step takes its own operands. Waiting for the
        // module lets a module file that bears a step's name still be read as MODULE.
        if (commandSeen && !line.settings.module.empty() && startsStep(arguments, i))
        {
            // takeStep has to move i past the whole step itself, since continue skips the
            // increment at the end of the loop.
            line.steps.push_back(takeStep(arguments, i));
            continue;
        }
        // Help is only noted here and parsing goes on, so a wrong argument elsewhere on the line
        // is still reported as a usage error.
        if (argument == "-h" || argument == "--help")
            line.help = true;
        else if (argument == "--trace")
            line.trace = true;
        else if (auto id = optionValue(arguments, i, "--class"))
            line.settings.classId = classIdentifier(*id);
        else if (auto subType = optionValue(arguments, i, "--subtype"))
            line.settings.subType = subTypeValue(*subType);
        else if (auto open = optionValue(arguments, i, "--open"))
            line.dialogAnswers.emplace_back(MP_FILE_DIALOG_OPEN, *open);
        else if (auto save = optionValue(arguments, i, "--save"))
            line.dialogAnswers.emplace_back(MP_FILE_DIALOG_SAVE, *save);
        else if (auto folder = optionValue(arguments, i, "--resources"))
            line.settings.resources = std::move(folder);
        else if (auto pin = optionValue(arguments, i, "--pin"))
            line.pins.push_back(declaredPin(*pin));
        else if (auto script = optionValue(arguments, i, "--script"))
            line.script = std::move(script);
        else if (auto size = optionValue(arguments, i, "--size"))
            line.size = sizeValue(*size);
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError("drive: unknown option '" + argument + "'");
        else if (!commandSeen)
            commandSeen = true; // the command's own name
        else if (line.settings.module.empty())
            line.settings.module = argument;
        else
            throw UsageError("drive: unknown step '" + argument + "' (send, update, expect, print or pointer)");
        ++i;
    }
    // Returns ahead of the required-argument checks, so "drive --help" works without a module or
    // class.
    if (line.help)
        return line;
    if (line.settings.module.empty())
        throw UsageError("drive: missing MODULE");
    if (line.settings.classId.empty())
        throw UsageError("drive: missing --class");
    return line;
}

int drive(const DriveLine& line)
{
    // Script steps come first, then those of the command line. Reading them before anything else
    // means an unreadable script ends the run before the module is loaded.
    const std::vector<DriveStep> steps = withScriptSteps(line.script, line.steps);

    // The order of these locals matters: trace, pins and dialogs are lent to the session, and
    // reverse destruction ends the session while they still exist.
    Trace trace(std::cerr, line.trace);
    PinRecorder pins(trace);
    // What the module describes, else what module-host knows of textfile;
    // --pin goes over either.
    if (!describeInto(pins, line.settings.module, line.settings.classId, line.settings.subType) &&
        line.settings.classId == text_file_pins::classId)
        text_file_pins::declareAll(pins);
    // Declared last so that these kinds and names replace what was described above for the same
    // pin.
    for (const DeclaredPin& pin : line.pins)
        pins.declare(pin.index, pin.kind, pin.name);
    // Answers are queued before the session exists, so a dialog opened as early as the object's
    // creation already finds its answer. Paths are made full first.
    ScriptedDialogs dialogs;
    for (const auto& [kind, file] : line.dialogAnswers)
        dialogs.confirmNext(kind, fullPathOf(file));

    ModuleSession session(line.settings, pins, dialogs, trace);
    // A composited object takes the pointer within its rectangle.
    if (session.object().drawing() == GuiObject::Drawing::Composited)
        session.object().place(line.size);
    // Adapts the object to the interface runSteps works on. It keeps the held button between
    // steps, so one adapter must serve the whole run.
    ObjectSteps target(session.object());
    runSteps(steps, target, pins, trace, std::cout);
    // Reached only when the steps ran through. An expect that is not met leaves by exception
    // before this line, and the exit status is then 1.
    session.finish();
    return 0;
}
} // namespace

// Since this goes through parse, a line with --help gives the steps found so far, even without
// MODULE or --class.
std::vector<DriveStep> checkedDriveSteps(const std::vector<std::string>& arguments)
{
    return parse(arguments).steps;
}

bool isDriveCommand(const std::vector<std::string>& arguments)
{
    // The first argument that doesn't start with a hyphen decides, and option values are not
    // recognised as such. "--trace drive" is the drive command, but "--class X drive" is not,
    // because X is met first.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument[0] == '-')
            continue;
        return argument == "drive";
    }
    return false;
}

int runDriveCommand(const std::vector<std::string>& arguments)
{
    DriveLine line;
    try
    {
        // Kept inside the try block because parse reports wrong arguments by throwing UsageError.
        line = parse(arguments);
        if (line.help)
        {
            std::cout << usage << "\n" << help;
            return 0;
        }
        return drive(line);
    }
    catch (const UsageError& error)
    {
        // Wrong arguments get the usage and a pointer to the help, with a status of their own. The
        // handlers below print just the message and fall through to the shared return of 1.
        std::cerr << "module-host: " << error.what() << '\n'
                  << usage << '\n'
                  << "Try 'module-host drive --help' for more information.\n";
        return 2;
    }
    catch (const HostError& error)
    {
        std::cerr << "module-host: " << error.what() << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << "module-host: drive: " << error.what() << '\n';
    }
    return 1;
}
} // namespace module_host::drive
