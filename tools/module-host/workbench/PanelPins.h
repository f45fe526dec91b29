#pragma once

// The pins the workbench's panel shows, one row each: index, name, kind and
// direction. The rows come from the module's description of the class where
// it gives one, else from what module-host knows of "Orvik-Text File"; the
// pins declared with --pin go over either.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/PinWireForm.h>

namespace module_host
{
enum class PinDirection
{
    In,    // the host sets it; the module only reads it
    Out,   // the module sends it; the panel only shows it
    InOut, // both
};

struct PanelPin
{
    int32_t index = 0;
    std::string name; // "pin N" when nothing names it
    PinKind kind = PinKind::Int;
    PinDirection direction = PinDirection::InOut;

    bool operator==(const PanelPin&) const = default;
};

// A pin declared on the command line: --pin N:KIND[:NAME].
struct DeclaredPin
{
    int32_t index;
    PinKind kind;
    std::string name;
};

// --pin's value: N:KIND or N:KIND:NAME, KIND int, bool or text, NAME UTF-8.
// Throws UsageError otherwise.
DeclaredPin declaredPin(const std::string& text);

// The rows of the panel, by index: the class's known pins (textfile's), each
// declared pin in place of a known one of its index or added; a declared pin
// without a name keeps the known name and direction; any other declared pin
// is "pin N" when unnamed, and goes both ways, as nothing says otherwise.
// described: the class as its module describes it, when it does; its pins
// of a kind the panel knows are the known ones then.
std::vector<PanelPin> panelPins(const std::u16string& classId, const std::vector<DeclaredPin>& declared,
                                const DescribedClass* described = nullptr);

// The row of this index, if the list has one.
const PanelPin* findPin(const std::vector<PanelPin>& pins, int32_t index);
} // namespace module_host
