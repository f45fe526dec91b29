/*
 * Turns the program's argument list into a CommandLine and builds its usage, version and help
 * texts. Parsing runs in two passes: the first sorts arguments into options and operands, and the
 * second reads the operands by position as command, module and file. Checks that depend on the
 * command wait for the second pass, because options may stand before, between or after the
 * operands. Wrong input leaves parse as a UsageError, so a caller never gets a half-filled result.
 */
#include "CommandLine.h"

#include <cstdint>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include "OptionValues.h"
#include "TextFilePins.h"

namespace module_host
{
// usageLine and versionText take the name from here, but helpText also spells it out inside its
// literals, so a rename has to cover both.
const char* const programName = "module-host";

namespace
{
// One row per command word that parse accepts. A row ties the word to its Command value and to its
// rule about FILE.
struct CommandName
{
    const char* name;
    Command command;
    bool needsFile; // FILE must be given (open and save may ask for it)
};

constexpr CommandName commandNames[] = {
    {"info", Command::Info, false},
    {"open", Command::Open, false},
    {"load", Command::Load, true},
    {"save", Command::Save, false},
};
} // namespace

// Help and version requests are answered before the operands are looked at, so they need neither a
// command nor a module. An unknown option still throws first, since the whole list is scanned
// before either request is honoured.
CommandLine CommandLine::parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Position gives the meaning: 0 is the command, 1 the module, 2 the optional file.
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool help = false;
    bool version = false;

    // Starts at 1 because element 0 is the program's own name, as in argv.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" count as operands. The empty test must come before
        // argument[0] is compared. After "--" everything is an operand, even a second "--" or a
        // file named "--trace".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-")
        {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--")
            optionsEnded = true;
        else if (argument == "-h" || argument == "--help")
            help = true;
        else if (argument == "--version")
            version = true;
        else if (argument == "--trace")
            line.trace = true;
        else if (auto text = optionValue(arguments, i, "--text"))
            line.text = std::move(text);
        else if (auto folder = optionValue(arguments, i, "--resources"))
            line.resources = std::move(folder);
        else if (auto id = optionValue(arguments, i, "--class"))
        {
            // Either --class or --subtype marks the class as given; the one left out keeps the
            // value CommandLine starts with.
            line.classId = classIdentifier(*id);
            line.classGiven = true;
        }
        else if (auto subType = optionValue(arguments, i, "--subtype"))
        {
            line.classSubType = subTypeValue(*subType);
            line.classGiven = true;
        }
        else
            throw UsageError("unknown option '" + argument + "'");
    }

    // Help wins when both --help and --version are present.
    if (help)
    {
        line.command = Command::Help;
        return line;
    }
    if (version)
    {
        line.command = Command::Version;
        return line;
    }
    if (operands.empty())
        throw UsageError("missing command");

    // Points into the static table, so it stays valid for the later checks and messages. Names
    // must match exactly, including case.
    const CommandName* chosen = nullptr;
    for (const CommandName& candidate : commandNames)
        if (operands[0] == candidate.name)
            chosen = &candidate;
    if (!chosen)
        throw UsageError("unknown command '" + operands[0] + "'");
    line.command = chosen->command;

    if (operands.size() < 2)
        throw UsageError(std::string(chosen->name) + ": missing MODULE");
    line.module = operands[1];

    // The count includes the command word and the module. For "save m a b" there are 4 operands
    // against a limit of 3, so the message names operands[3], "b"; for "info m a" the limit is 2
    // and it names "a".
    const size_t mostOperands = line.command == Command::Info ? 2 : 3;
    if (operands.size() > mostOperands)
        throw UsageError(std::string(chosen->name) + ": unexpected argument '" + operands[mostOperands] + "'");
    // Only 2 or 3 operands can remain here. With 2, open and save go on with the file unset, while
    // load is refused.
    if (operands.size() == 3)
        line.file = operands[2];
    else if (chosen->needsFile)
        throw UsageError(std::string(chosen->name) + ": missing FILE");

    if (line.text && line.command != Command::Save)
        throw UsageError("--text goes with save only");
    return line;
}

std::string usageLine()
{
    return std::string("Usage: ") + programName + " [OPTION]... COMMAND MODULE [FILE]";
}

std::string versionText()
{
    return std::string(programName) + " " + MPSDK_VERSION + "\n";
}

// The pin list comes from text_file_pins::byIndex() on each call, whereas the default class name
// and sub-type are typed into the text and must be kept in step by hand.
std::string helpText()
{
    return usageLine() + "\n"
           "Load a module library by path and drive one of its classes (\"Orvik-Text File\"\n"
           "unless --class says otherwise) the way a host application does: through\n"
           "MP_GetFactory and the interface tables only. The commands drive the class's\n"
           "pins by index:\n"
           "  " + text_file_pins::byIndex() + ".\n"
           "\n"
           "Commands:\n"
           "  info MODULE         show the interface version and build text, whether\n"
           "                      the class can be created, and which known interface\n"
           "                      identifiers the object answers; without --class,\n"
           "                      every class the module describes, with its pins\n"
           "  open MODULE [FILE]  press and release the open button, answer the open\n"
           "                      dialog with FILE, print the text the module sends\n"
           "  load MODULE FILE    set the file-name pin to FILE, change the load trigger,\n"
           "                      print the text the module sends\n"
           "  save MODULE [FILE]  send the text from standard input (or --text) to the\n"
           "                      text pin, press and release the save button, answer the\n"
           "                      save dialog with FILE; succeed only when the module\n"
           "                      reports the save done\n"           "  validate MODULE     check that the module keeps the rules of the interface,\n"
           "                      each group of checks in a child process ('module-host\n"
           "                      validate --help' tells more)\n"
           "  drive MODULE        send values to any class's pins by index, check and\n"
           "                      print what it sends ('module-host drive --help')\n"
           "  render MODULE       have a composited drawing object draw at a size, after\n"
           "                      steps, into a PNG picture ('module-host render --help')\n"
           "  show MODULE         the workbench: the object live in a real window, its\n"
           "                      pins in a panel, the desktop's dialogs, a reload on\n"
           "                      each build ('module-host show --help')\n"
           "\n"
           "Without FILE, open and save ask for the path at a prompt when standard input\n"
           "is a terminal, and cancel the dialog when it is not.\n"
           "\n"
           "Options:\n"
           "      --class ID       the class to create (default \"Orvik-Text File\")\n"
           "      --subtype N      its sub-type in the factory (default 2)\n"
           "      --text TEXT      save TEXT (UTF-8) instead of standard input\n"
           "      --resources DIR  resolve a resource of type \"Text\" named NAME to the\n"
           "                       full path of DIR/NAME when that file exists\n"
           "      --trace          show each value the module sends (pin index, name,\n"
           "                       kind, value) and each host call, on standard error\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Text is printed as UTF-8, exactly as the module sends it, with no line end\n"
           "added.\n"
           "\n"
           "Exit status: 0 on success, 1 when the command failed, 2 on wrong arguments.\n";
}
} // namespace module_host
