/*
 * Holds the pins' indexes, names and kinds in one table that both the lookup and the recorder's
 * declarations read, so a new row reaches both.
 */
#include "TextFilePins.h"

namespace module_host::text_file_pins
{
namespace
{
constexpr PinDescription pins[] = {
    {text, "text", PinKind::Text},
    {fileName, "fileName", PinKind::Text},
    {openButton, "openButton", PinKind::Bool},
    {saveButton, "saveButton", PinKind::Bool},
    {saveDone, "saveDone", PinKind::Bool},
    {loadTrigger, "loadTrigger", PinKind::Int},
};
} // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed.
const PinDescription* describe(int32_t index)
{
    for (const PinDescription& pin : pins)
        if (pin.index == index)
            return &pin;
    return nullptr;
}

void declareAll(mpsdk::host::PinRecorder& recorder)
{
    for (const PinDescription& pin : pins)
        recorder.declare(pin.index, pin.kind, pin.name);
}
} // namespace module_host::text_file_pins
