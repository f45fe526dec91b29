#include <mpsdk/host/ModuleDescriptionReader.h>

#include <mpsdk/interfaces/Description.h>

namespace mpsdk::host
{
namespace
{
std::optional<PinKind> kindOfCode(int32_t code)
{
    switch (code)
    {
    case gmpi::MP_PIN_KIND_TEXT:
        return PinKind::Text;
    case gmpi::MP_PIN_KIND_BOOL:
        return PinKind::Bool;
    case gmpi::MP_PIN_KIND_INT:
        return PinKind::Int;
    default:
        return std::nullopt;
    }
}

// Asks once with a buffer of a usual size, then again with room for the
// length the module told.
template <class Unit, class Ask>
std::optional<std::basic_string<Unit>> readText(Ask&& ask)
{
    std::basic_string<Unit> text(64, Unit{0});
    int32_t length = -1;
    if (ask(static_cast<int32_t>(text.size()), text.data(), &length) != gmpi::MpResultOk)
    {
        if (length < 0 || length >= 0x100000)
            return std::nullopt;
        text.assign(static_cast<size_t>(length) + 1, Unit{0});
        if (ask(static_cast<int32_t>(text.size()), text.data(), &length) != gmpi::MpResultOk)
            return std::nullopt;
    }
    text.resize(std::char_traits<Unit>::length(text.c_str()));
    return text;
}
} // namespace

const DescribedPin* DescribedClass::pin(int32_t index) const
{
    for (const DescribedPin& described : pins)
        if (described.index == index)
            return &described;
    return nullptr;
}

std::optional<std::vector<DescribedClass>> readModuleDescription(gmpi::IMpUnknown* factory)
{
    if (factory == nullptr)
        return std::nullopt;
    // A factory that also answers an identifier one bit away answers
    // anything: its tables are not the description's.
    gmpi::MpGuid nearMiss = gmpi::MP_IID_MODULE_DESCRIPTION;
    nearMiss.data4[7] ^= 1;
    void* pointer = nullptr;
    if (factory->queryInterface(nearMiss, &pointer) == gmpi::MpResultOk && pointer)
    {
        static_cast<gmpi::IMpUnknown*>(pointer)->release();
        return std::nullopt;
    }
    pointer = nullptr;
    if (factory->queryInterface(gmpi::MP_IID_MODULE_DESCRIPTION, &pointer) != gmpi::MpResultOk || !pointer)
        return std::nullopt;
    auto* description = static_cast<gmpi::IMpModuleDescription*>(pointer);

    std::vector<DescribedClass> classes;
    int32_t count = 0;
    if (description->getClassCount(&count) != gmpi::MpResultOk)
        count = 0;
    for (int32_t c = 0; c < count && c < 4096; ++c)
    {
        DescribedClass described;
        int32_t pinCount = 0;
        if (description->getClass(c, &described.subType, &described.generation, &described.drawing, &pinCount) !=
            gmpi::MpResultOk)
            continue;
        auto identifier = readText<char16_t>([&](int32_t capacity, char16_t* out, int32_t* length) {
            return description->getClassIdentifier(c, capacity, out, length);
        });
        if (!identifier)
            continue;
        described.identifier = std::move(*identifier);
        for (int32_t p = 0; p < pinCount && p < 65536; ++p)
        {
            DescribedPin pin;
            if (description->getPin(c, p, &pin.index, &pin.kindCode, &pin.direction) != gmpi::MpResultOk)
                continue;
            pin.kind = kindOfCode(pin.kindCode);
            auto name = readText<char>([&](int32_t capacity, char* out, int32_t* length) {
                return description->getPinName(c, p, capacity, out, length);
            });
            pin.name = name ? std::move(*name) : "pin " + std::to_string(pin.index);
            described.pins.push_back(std::move(pin));
        }
        classes.push_back(std::move(described));
    }
    description->release();
    return classes;
}

const DescribedClass* findDescribedClass(const std::vector<DescribedClass>& classes, const std::u16string& identifier,
                                         int32_t subType)
{
    for (const DescribedClass& described : classes)
        if (described.identifier == identifier && described.subType == subType)
            return &described;
    return nullptr;
}

std::string generationText(int32_t generation)
{
    switch (generation)
    {
    case gmpi::MP_GENERATION_FIRST:
        return "first generation";
    case gmpi::MP_GENERATION_SECOND:
        return "second generation";
    default:
        return "unknown generation";
    }
}

std::string drawingText(int32_t drawing)
{
    std::string text;
    const auto add = [&](int32_t bit, const char* name) {
        if ((drawing & bit) == 0)
            return;
        text += text.empty() ? "draws: " : ", ";
        text += name;
    };
    add(gmpi::MP_DRAWS_WINDOWED, "windowed");
    add(gmpi::MP_DRAWS_COMPOSITED, "composited");
    add(gmpi::MP_DRAWS_COMPOSITED_CONTEXT, "into a drawing context");
    return text.empty() ? "draws nothing" : text;
}

std::string directionText(int32_t direction)
{
    switch (direction)
    {
    case gmpi::MP_PIN_IN:
        return "in";
    case gmpi::MP_PIN_OUT:
        return "out";
    case gmpi::MP_PIN_IN_OUT:
        return "in/out";
    default:
        return "direction " + std::to_string(direction);
    }
}
} // namespace mpsdk::host
