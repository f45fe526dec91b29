/*
 * Finds one class in a module's description of itself and hands its pins to the recorder. The
 * overload taking a path loads the library and passes its factory object to the other, which
 * searches the description; describeInto() then declares what was found.
 */
#include "DescribedPins.h"

#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/host/PinWireForm.h>

namespace module_host
{
std::optional<DescribedClass> describedClassOf(gmpi::IMpUnknown* factory, const std::u16string& classId,
                                               int32_t subType)
{
    const auto classes = readModuleDescription(factory);
    if (!classes)
        return std::nullopt;
    const DescribedClass* found = findDescribedClass(*classes, classId, subType);
    if (!found)
        return std::nullopt;
    // A copy, since found points into classes, which ends with this call.
    return *found;
}

std::optional<DescribedClass> describedClassOf(const std::string& modulePath, const std::u16string& classId,
                                               int32_t subType)
{
    // Declared before the factory, so the library outlives the factory made from its entry.
    ModuleLibrary library(modulePath);
    ModuleFactory factory(library.factoryEntry());
    return describedClassOf(factory.entryObject(), classId, subType);
}

std::string shownName(const DescribedPin& pin)
{
    // At index 3, "pin 3" becomes empty while "pin 4" is kept.
    return pin.name == "pin " + std::to_string(pin.index) ? std::string() : pin.name;
}

void declareDescribedPins(PinRecorder& recorder, const DescribedClass& described)
{
    // A pin without a recognised kind stays undeclared.
    for (const DescribedPin& pin : described.pins)
        if (pin.kind)
            recorder.declare(pin.index, *pin.kind, shownName(pin));
}

std::optional<DescribedClass> describeInto(PinRecorder& recorder, const std::string& modulePath,
                                           const std::u16string& classId, int32_t subType)
{
    auto described = describedClassOf(modulePath, classId, subType);
    if (described)
        declareDescribedPins(recorder, *described);
    return described;
}

} // namespace module_host
