#include "TextFilePins.h"

namespace module_host::text_file_pins
{
const PinDescription* describe(int32_t index)
{
    static constexpr PinDescription pins[] = {
        {text, "text", PinKind::Text},
        {fileName, "fileName", PinKind::Text},
        {openButton, "openButton", PinKind::Bool},
        {saveButton, "saveButton", PinKind::Bool},
        {saveDone, "saveDone", PinKind::Bool},
        {loadTrigger, "loadTrigger", PinKind::Int},
    };
    for (const PinDescription& pin : pins)
        if (pin.index == index)
            return &pin;
    return nullptr;
}
} // namespace module_host::text_file_pins
