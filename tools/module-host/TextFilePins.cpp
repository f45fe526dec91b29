/*
 * Turns the pin table of the textfile class into the host's own descriptions, built once and
 * shared by lookup and by declaration to a recorder. The help text reads the original table
 * directly.
 */
#include "TextFilePins.h"

#include <iterator>

namespace module_host::text_file_pins
{
PinKind kindOf(Kind kind)
{
    switch (kind)
    {
    case Kind::Text:
        return PinKind::Text;
    case Kind::Bool:
        return PinKind::Bool;
    case Kind::Int:
        // Int shares the final return, so a kind without a case of its own is also described as
        // Int.
        break;
    }
    return PinKind::Int;
}

namespace
{
struct Described
{
    PinDescription pins[std::size(all)];

    Described()
    {
        for (size_t i = 0; i < std::size(all); ++i)
            pins[i] = PinDescription{all[i].index, all[i].name, kindOf(all[i].kind)};
    }
};

const Described& described()
{
    // Built on the first call and kept until the program ends, so pointers from describe stay
    // valid.
    static const Described once;
    return once;
}
} // namespace

const PinDescription* describe(int32_t index)
{
    for (const PinDescription& pin : described().pins)
        if (pin.index == index)
            return &pin;
    return nullptr;
}

void declareAll(mpsdk::host::PinRecorder& recorder)
{
    for (const PinDescription& pin : described().pins)
        recorder.declare(pin.index, pin.kind, pin.name);
}

std::string byIndex()
{
    std::string text;
    for (const Pin& pin : all)
        text += (text.empty() ? "" : ", ") + std::to_string(pin.index) + " " + pin.name;
    return text;
}
} // namespace module_host::text_file_pins
