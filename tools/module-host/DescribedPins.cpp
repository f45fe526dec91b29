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
    return *found;
}

std::optional<DescribedClass> describedClassOf(const std::string& modulePath, const std::u16string& classId,
                                               int32_t subType)
{
    ModuleLibrary library(modulePath);
    ModuleFactory factory(library.factoryEntry());
    return describedClassOf(factory.entryObject(), classId, subType);
}

std::string shownName(const DescribedPin& pin)
{
    return pin.name == "pin " + std::to_string(pin.index) ? std::string() : pin.name;
}

void declareDescribedPins(PinRecorder& recorder, const DescribedClass& described)
{
    for (const DescribedPin& pin : described.pins)
        if (pin.kind)
            recorder.declare(pin.index, *pin.kind, shownName(pin));
}

void DeveloperMessages::report(Trace& trace)
{
    const int32_t count = reader.messageCount();
    if (count <= reported)
        return;
    if (trace.on())
    {
        const std::vector<std::string> texts = reader.messagesFrom(reported);
        const int64_t gone = int64_t{count} - reported - static_cast<int64_t>(texts.size());
        if (gone > 0)
            trace.line("module: " + std::to_string(gone) + " earlier messages no longer kept");
        for (const std::string& text : texts)
            trace.line("module: message: " + quotedText(text));
    }
    reported = count;
}
} // namespace module_host
