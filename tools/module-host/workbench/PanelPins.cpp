/*
 * Parses pins given as text and merges them with the pins known for a class into one list sorted
 * by index. The known rows are laid down first, then each declared pin replaces the row of its
 * index or is added. Later code looks rows up in that list with findPin.
 */
#include "workbench/PanelPins.h"

#include <algorithm>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/TextEncoding.h>
#include "OptionValues.h"
#include "TextFilePins.h"
#include "driving/StepRunner.h"
#include <mpsdk/interfaces/Description.h>

namespace module_host
{
namespace
{
// Which way textfile's pins go: the text and the file name both ways, the
// buttons and the trigger from the host, the save-done pulse from the module.
PinDirection textFileDirection(int32_t index)
{
    switch (index)
    {
    case text_file_pins::text:
    case text_file_pins::fileName:
        return PinDirection::InOut;
    case text_file_pins::saveDone:
        return PinDirection::Out;
    default:
        return PinDirection::In;
    }
}
} // namespace

DeclaredPin declaredPin(const std::string& text)
{
    const size_t colon = text.find(':');
    const size_t second = colon == std::string::npos ? std::string::npos : text.find(':', colon + 1);
    const auto index = integerInRange(text.substr(0, colon), 0, INT32_MAX);
    // Without a second colon the length wraps round to a huge number and substr stops at the end
    // of the text: "3:bool" gives "bool". In "3:bool:Go" the colons are at 1 and 6, so the length
    // is 4.
    const auto kind =
        colon == std::string::npos ? std::nullopt : kindNamed(text.substr(colon + 1, second - colon - 1));
    if (!index || !kind)
        throw UsageError("--pin needs N:KIND or N:KIND:NAME (KIND int, bool or text), not '" + text + "'");
    // Further colons belong to the name: "1:text:a:b" names the pin "a:b". An empty name passes,
    // and panelPins fills it in.
    std::string name = second == std::string::npos ? std::string() : text.substr(second + 1);
    if (firstInvalidUtf8(name))
        throw UsageError("--pin: the name must be UTF-8 text");
    return DeclaredPin{static_cast<int32_t>(*index), *kind, std::move(name)};
}

std::vector<PanelPin> panelPins(const std::u16string& classId, const std::vector<DeclaredPin>& declared,
                                const DescribedClass* described)
{
    std::vector<PanelPin> pins;
    // A description rules out the built-in table even when none of its pins has a known kind.
    if (described)
    {
        for (const DescribedPin& pin : described->pins)
            if (pin.kind)
            {
                // The direction is a set of bits, so a pin may carry both or neither; either case
                // becomes InOut below.
                const bool in = (pin.direction & gmpi::MP_PIN_IN) != 0;
                const bool out = (pin.direction & gmpi::MP_PIN_OUT) != 0;
                pins.push_back(PanelPin{pin.index, pin.name.empty() ? "pin " + std::to_string(pin.index) : pin.name,
                                        *pin.kind, in && !out ? PinDirection::In
                                                   : out && !in ? PinDirection::Out
                                                                : PinDirection::InOut});
            }
    }
    else if (classId == text_file_pins::classId)
        for (int32_t index = text_file_pins::text; index <= text_file_pins::loadTrigger; ++index)
        {
            const PinDescription* known = text_file_pins::describe(index);
            pins.push_back(PanelPin{index, known->name, known->kind, textFileDirection(index)});
        }
    for (const DeclaredPin& pin : declared)
    {
        // Rows added by earlier declarations are searched too, so a repeated index ends as one row
        // with the last kind given.
        auto same = std::find_if(pins.begin(), pins.end(), [&](const PanelPin& row) { return row.index == pin.index; });
        PanelPin row{pin.index, pin.name, pin.kind, PinDirection::InOut};
        if (same != pins.end())
        {
            if (row.name.empty())
                row.name = same->name;
            // A declaration cannot state a direction, so the known one must be carried over before
            // the row is replaced.
            row.direction = same->direction;
            *same = row;
        }
        else
        {
            if (row.name.empty())
                row.name = "pin " + std::to_string(pin.index);
            pins.push_back(row);
        }
    }
    // Added pins sit at the end until now. The sort is stable, so of rows with the same index
    // findPin still meets the earlier one first.
    std::stable_sort(pins.begin(), pins.end(), [](const PanelPin& a, const PanelPin& b) { return a.index < b.index; });
    return pins;
}

// The answer points into the caller's list and is valid only until that list changes.
const PanelPin* findPin(const std::vector<PanelPin>& pins, int32_t index)
{
    for (const PanelPin& pin : pins)
        if (pin.index == index)
            return &pin;
    return nullptr;
}
} // namespace module_host
