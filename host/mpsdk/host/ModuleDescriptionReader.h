#pragma once

// What a module tells of its classes and their pins, read through the
// factory's optional gmpi::IMpModuleDescription. A module that does not
// answer it (an older or hand-made one) describes nothing: a host then
// drives it by what it knows of it, as before.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <mpsdk/host/PinWireForm.h>

namespace gmpi
{
class IMpUnknown;
}

namespace mpsdk::host
{
struct DescribedPin
{
    int32_t index = 0;
    int32_t kindCode = 0;         // gmpi::MP_PIN_KIND_...
    std::optional<PinKind> kind;  // none for a code no kind has
    int32_t direction = 0;        // gmpi::MP_PIN_IN, MP_PIN_OUT bits
    std::string name;             // UTF-8
};

struct DescribedClass
{
    int32_t subType = 0;
    std::u16string identifier;
    int32_t generation = 0; // gmpi::MP_GENERATION_...
    int32_t drawing = 0;    // gmpi::MP_DRAWS_... bits
    std::vector<DescribedPin> pins;

    // Null for an index the class does not describe.
    const DescribedPin* pin(int32_t index) const;
};

// Every class the factory describes, in its order; none when the factory does
// not answer the interface (or answers any identifier, so its tables cannot
// be trusted). factory: any of the factory's tables. A class or pin the
// module refuses to answer is left out.
std::optional<std::vector<DescribedClass>> readModuleDescription(gmpi::IMpUnknown* factory);

// The described class of that identifier and sub-type, or null.
const DescribedClass* findDescribedClass(const std::vector<DescribedClass>& classes, const std::u16string& identifier,
                                         int32_t subType);

// "first generation", "second generation", "unknown generation".
std::string generationText(int32_t generation);
// "draws nothing", "composited, composited context", "windowed".
std::string drawingText(int32_t drawing);
// "in", "out", "in/out".
std::string directionText(int32_t direction);
} // namespace mpsdk::host
