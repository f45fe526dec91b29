/*
 * Front end of the show command: it parses the arguments, answers help and mistakes itself, and
 * leaves the window, the steps and the screenshot to showOnScreen. The exit status is
 * showOnScreen's own answer, or 2 for a UsageError from parsing, or 1 when the run throws a
 * standard exception.
 */
#include "ShowCommand.h"

#include <iostream>

#include "DrawingCommandLine.h"
#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "ShowOnScreen.h"

namespace module_host::render
{
namespace
{
constexpr const char* usage = "Usage: module-host show MODULE --class ID [--subtype N] [--size WxH] [--script FILE] "
                              "[STEP...] [--screenshot FILE.png] [--trace]";

constexpr const char* help =
    "Open a top-level window and have a windowed drawing object of the module\n"
    "(IMpGraphicsWinGdi) open its child window inside it, at WxH pixels (or the\n"
    "size it asks for). Runs the steps, then waits until the window is closed; with\n"
    "--screenshot, writes the child window as PNG after its first paint and closes.\n"
    "Windows only.\n"
    "\n"
    "Steps, run in order once the window is open (those of --script FILE first,\n"
    "one a line, # comments):\n"
    "  send PIN int|bool|text VALUE    deliver a value to the pin, then announce it\n"
    "  update PIN                      announce an update of the pin, no value\n"
    "  expect PIN int|bool|text VALUE  fail unless the last value the object sent on\n"
    "                                  the pin is this one\n"
    "  print PIN                       print the last value the object sent on the pin\n"
    "  pointer down|move|up X Y        left-button messages at (X, Y) of the window\n"
    "\n"
    "Each value the object sends is printed on standard output (\"pin 0 int 42\").\n"
    "Exit status: 0 on success, 1 when the run failed, 2 on wrong arguments.\n";
} // namespace

bool isShowCommand(const std::vector<std::string>& arguments)
{
    return isDrawingCommand(arguments, "show");
}

int runShowCommand(const std::vector<std::string>& arguments)
{
    DrawingCommandLine line;
    try
    {
        // Only parsing stands in this try block, so status 2 and the usage text are kept for
        // mistakes in the arguments. A failure during the run goes to the handlers further down
        // and ends with 1.
        line = DrawingCommandLine::parse(arguments, "show");
    }
    catch (const UsageError& error)
    {
        std::cerr << "module-host: " << error.what() << '\n'
                  << usage << '\n'
                  << "Try 'module-host show --help' for more information.\n";
        return 2;
    }
    if (line.help)
    {
        // Help that was asked for goes to standard output with status 0, while the usage text
        // after a mistake goes to standard error.
        std::cout << usage << "\n" << help;
        return 0;
    }
    try
    {
        // Where there is no window to show, this throws HostError, so the command ends with a
        // message and status 1.
        return showOnScreen(line, std::cout);
    }
    catch (const HostError& error)
    {
        std::cerr << "module-host: " << error.what() << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << "module-host: show: " << error.what() << '\n';
    }
    // Reached only after one of the handlers has printed its message.
    return 1;
}
} // namespace module_host::render
