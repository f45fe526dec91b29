#pragma once

// What module-host takes from a module that describes itself: the pins of
// the class it drives, so values are shown by kind and name without --pin.
// (The messages the module leaves its developer reach the trace through the
// host kit's call gate.)

#include <cstdint>
#include <optional>
#include <string>

#include "HostKit.h"
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/PinRecorder.h>

namespace gmpi
{
class IMpUnknown;
}

namespace module_host
{
// The class as the factory describes it; none when it describes nothing.
std::optional<DescribedClass> describedClassOf(gmpi::IMpUnknown* factory, const std::u16string& classId,
                                               int32_t subType);
// The same, from the module at path, loaded for the reading and unloaded.
std::optional<DescribedClass> describedClassOf(const std::string& modulePath, const std::u16string& classId,
                                               int32_t subType);

// The pin's name as the trace shows it: empty for the default "pin N",
// which the trace's own "pin N" already says.
std::string shownName(const DescribedPin& pin);

// Names and kinds of the described pins, for the trace and the steps.
void declareDescribedPins(PinRecorder& recorder, const DescribedClass& described);
// The class as the module at path describes it, its pins declared in
// recorder; none (and nothing declared) when it describes nothing.
std::optional<DescribedClass> describeInto(PinRecorder& recorder, const std::string& modulePath,
                                           const std::u16string& classId, int32_t subType);

} // namespace module_host
