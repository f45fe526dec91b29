#pragma once

// What the factory tells a host of each registered class (answered through
// gmpi::IMpModuleDescription): its generation, the drawing interfaces it
// answers and its pins. The factory learns it from one object of the class:
// the GUI bases' pin table describes its pins through DescribesPins, so a
// module's developer writes each pin once, in its registerPin.

#include <cstdint>
#include <string>
#include <vector>

#include <mpsdk/interfaces/Description.h>

namespace gmpi_sdk
{
// Which way a pin's values go (gmpi::MP_PIN_IN, MP_PIN_OUT as bits).
enum class PinDirection : int32_t
{
    in = gmpi::MP_PIN_IN,       // the host writes it, the module reads it
    out = gmpi::MP_PIN_OUT,     // the module writes it
    inOut = gmpi::MP_PIN_IN_OUT // both: what a pin without a stated direction is
};

struct PinDescription
{
    int32_t index = 0;
    int32_t kind = 0; // gmpi::MP_PIN_KIND_...
    PinDirection direction = PinDirection::inOut;
    std::string name; // UTF-8; "pin N" where the developer gave none
};

struct ClassDescription
{
    int32_t subType = 0;
    std::u16string identifier;
    int32_t generation = gmpi::MP_GENERATION_UNKNOWN;
    int32_t drawing = 0; // gmpi::MP_DRAWS_... bits
    std::vector<PinDescription> pins; // ascending pin index
};

// An object whose pins can be listed: the GUI bases' pin table.
class DescribesPins
{
public:
    // The pins a host reaches, ascending by index.
    virtual std::vector<PinDescription> describePins() const = 0;

protected:
    DescribesPins() = default;
    DescribesPins(const DescribesPins&) = default;
    DescribesPins& operator=(const DescribesPins&) = default;
    ~DescribesPins() = default;
};

// "pin 3"
std::string defaultPinName(int32_t index);
} // namespace gmpi_sdk
