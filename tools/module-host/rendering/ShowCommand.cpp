/*
 * Handles the show command around the window itself: it parses the arguments, answers help and
 * wrong usage, and leaves the rest to showOnScreen. What that function returns becomes the exit
 * status, and what it throws is turned into a message and status 1. No window work starts until
 * the command line has been accepted.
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
// Shown with --help and also under each message about wrong arguments, so it is kept short; the
// details belong in help.
constexpr const char* usage = "Usage: module-host show MODULE --class ID [--subtype N] [--size WxH] [OPTION]... "
                              "[--script FILE] [STEP...] [--screenshot FILE.png] [--trace]";

// One text for both platforms, so options that work on just one of them are listed under a heading
// that says so. A change to the options in DrawingCommandLine has to be made here as well.
constexpr const char* help =
    "Show an object of the module in a real window and run it live.\n"
    "\n"
    "On Linux (GTK 3), the workbench: a composited drawing object drawn at the size\n"
    "it asks for (or WxH) and resized with the window, the mouse as its pointer; a\n"
    "panel of its pins (a toggle for a bool, a number field for an int, a text box\n"
    "for a text) where a change is sent to the object and the values it sends show\n"
    "as they arrive; a pane with the trace and the module's messages; its file\n"
    "dialogs answered by the desktop's file chooser. Any class can be shown; one\n"
    "that does not draw shows its pins.\n"
    "\n"
    "On Windows, a windowed drawing object (IMpGraphicsWinGdi) opens its child\n"
    "window inside a real top-level window, and a composited one draws there with\n"
    "GDI+; beside it the pin panel, below it the trace, and the system's file\n"
    "dialog for its dialogs.\n"
    "\n"
    "Steps, run in order once the window is open (those of --script FILE first,\n"
    "one a line, # comments):\n"
    "  send PIN int|bool|text VALUE    deliver a value to the pin, then announce it\n"
    "  update PIN                      announce an update of the pin, no value\n"
    "  expect PIN int|bool|text VALUE  fail unless the last value the object sent on\n"
    "                                  the pin is this one\n"
    "  print PIN                       print the last value the object sent on the pin\n"
    "  pointer down|move|up X Y        the pointer at (X, Y) of the object, the left\n"
    "                                  button held from down to up\n"
    "\n"
    "Options:\n"
    "      --class ID           the class to create (required)\n"
    "      --subtype N          its sub-type in the factory (default 2)\n"
    "      --size WxH           the object's size, each side 1 to 16384\n"
    "      --screenshot FILE    after the steps, write the window as PNG and close\n"
    "      --trace              each call, each host request and each value, on\n"
    "                           standard error\n"
    "      --pin N:KIND[:NAME]  a row for pin N in the panel, of KIND int, bool or\n"
    "                           text (the pins of \"Orvik-Text File\" are known)\n"
    "      --open FILE          answer the next open dialog with FILE (repeatable);\n"
    "      --save FILE          the next save dialog; once these are used up, the\n"
    "                           desktop's dialog opens\n"
    "  Linux only:\n"
    "      --resources DIR      resources of type \"Text\" are the files in DIR\n"
    "      --watch              load each new build of MODULE when the file changes,\n"
    "                           with the pins' values sent again; a build that does\n"
    "                           not load leaves the old one running; the window\n"
    "                           stays open (and --screenshot is written anew)\n"
    "\n"
    "When the window closes, each value the object sent is printed on standard\n"
    "output (\"pin 0 int 42\").\n"
    "Exit status: 0 on success, 1 when the run failed, 2 on wrong arguments.\n";
} // namespace

bool isShowCommand(const std::vector<std::string>& arguments)
{
    // Shares its test with the render command and differs in the name alone, so a command line is
    // recognised in the same way for both.
    return isDrawingCommand(arguments, "show");
}

int runShowCommand(const std::vector<std::string>& arguments)
{
    // Lives outside the try blocks because parsing fills it in the first and showOnScreen uses it
    // in the second.
    DrawingCommandLine line;
    try
    {
        line = DrawingCommandLine::parse(arguments, "show");
    }
    catch (const UsageError& error)
    {
        // Goes to standard error, which keeps standard output for the values and for help that was
        // asked for.
        std::cerr << "module-host: " << error.what() << '\n'
                  << usage << '\n'
                  << "Try 'module-host show --help' for more information.\n";
        // 2 tells a script that the command line was wrong and nothing was run; 1 is for a run
        // that failed.
        return 2;
    }
    // Tested before anything is shown, so help needs no window and answers 0.
    if (line.help)
    {
        std::cout << usage << "\n" << help;
        return 0;
    }
    try
    {
        // Passes the output stream in, so the code that runs the window need not pick one itself.
        // Its result is returned unchanged and need not be 0.
        return showOnScreen(line, std::cout);
    }
    catch (const HostError& error)
    {
        // Printed without the command's name, unlike the handler below, which adds "show:" to say
        // where a general exception came from.
        std::cerr << "module-host: " << error.what() << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << "module-host: show: " << error.what() << '\n';
    }
    // Reached only from the two handlers above, since the try block returns when nothing is
    // thrown.
    return 1;
}
} // namespace module_host::render
