#pragma once

// The command lines of the two commands that look at a drawing object:
//
//   module-host render MODULE --class ID [--subtype N] --size WxH [--script FILE] [STEP...] -o FILE.png [--trace]
//   module-host show MODULE --class ID [--subtype N] [--size WxH] [--script FILE] [STEP...] [--screenshot FILE.png] [--trace]
//                    [--pin N:KIND[:NAME]]... [--open FILE]... [--save FILE]... [--resources DIR] [--watch]
//
// Steps (DriveSteps.h, all of them: drive's and pointer) follow MODULE, among
// the options; those of the --script file run first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DriveSteps.h"
#include "workbench/PanelPins.h"
#include <mpsdk/interfaces/Geometry.h>

namespace module_host
{
struct DrawingCommandLine
{
    bool help = false;
    std::string module;
    std::u16string classId;
    int32_t subType = 2;
    std::optional<MpSize> size;         // --size, each side 1 to 16384
    std::optional<std::string> picture; // -o/--output for render, --screenshot for show
    bool trace = false;
    std::optional<std::string> script; // --script FILE
    std::vector<DriveStep> steps;
    // show only: the pins declared for the panel, the dialogs answered by the
    // command line (kind, file; in order), the folder of "Text" resources,
    // and whether a new build of the module is loaded when it appears.
    std::vector<DeclaredPin> pins;
    std::vector<std::pair<int32_t, std::string>> dialogAnswers;
    std::optional<std::string> resources;
    bool watch = false;

    // Throws UsageError on wrong arguments. command is "render" or "show".
    static DrawingCommandLine parse(const std::vector<std::string>& arguments, const std::string& command);
};

// A --size value: WxH, each side 1 to 16384. Throws UsageError.
MpSize sizeValue(const std::string& text);

// Whether the first operand of the command line is command.
bool isDrawingCommand(const std::vector<std::string>& arguments, const std::string& command);
} // namespace module_host
