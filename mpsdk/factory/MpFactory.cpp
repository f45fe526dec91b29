#include <mpsdk/factory/MpFactory.h>

#include <algorithm>
#include <string_view>

#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/WindowedDrawing.h>
#include <mpsdk/factory/HostCallGuard.h>
#include <mpsdk/factory/ModuleDiagnostics.h>

namespace gmpi_sdk
{
MpFactory& getFactory()
{
    // Constructed on the first call, which comes from a registration while the
    // library loads; its teardown runs at unload after every teardown arranged
    // later (the text converters).
    static MpFactory factory;
    return factory;
}

void registerClass(int32_t subType, const char16_t* uniqueId, CreateFunction create)
{
    // Runs from static initialisation while the library loads, where an
    // exception would end the host's process. A registration that cannot be
    // stored (out of memory) is dropped: the class then answers as unknown.
    guardHostCallNoResult([&] { getFactory().registerClass(subType, uniqueId, create); });
}
} // namespace gmpi_sdk

void MpFactory::registerClass(int32_t subType, const char16_t* uniqueId, gmpi_sdk::CreateFunction create)
{
    if (!registry.emplace(Key{subType, std::u16string(uniqueId)}, create).second)
        gmpi_sdk::noteClassRegisteredTwice(subType, uniqueId);
    else if (create == nullptr)
        gmpi_sdk::noteClassWithoutCreateFunction(subType, uniqueId);
}

gmpi_sdk::CreateFunction MpFactory::find(const char16_t* uniqueId, int32_t subType) const
{
    const auto found = registry.find(Key{subType, std::u16string(uniqueId)});
    return found == registry.end() ? nullptr : found->second;
}

int32_t MP_STDCALL MpFactory::createInstance(const char16_t* uniqueId, int32_t subType, gmpi::IMpUnknown* host,
                                             void** returnInterface) noexcept
{
    return createRegistered(uniqueId, subType, HostHandOver::toFirstGeneration, host, returnInterface);
}

int32_t MP_STDCALL MpFactory::createInstance2(const char16_t* uniqueId, int32_t subType, void** returnInterface) noexcept
{
    return createRegistered(uniqueId, subType, HostHandOver::none, nullptr, returnInterface);
}

int32_t MpFactory::createRegistered(const char16_t* uniqueId, int32_t subType, HostHandOver handOver,
                                    gmpi::IMpUnknown* host, void** returnInterface) noexcept
{
    if (returnInterface == nullptr || uniqueId == nullptr)
        return gmpi::MpResultFail;
    *returnInterface = nullptr;
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        const auto create = find(uniqueId, subType);
        if (!create)
            return gmpi::MpResultUnsupported;

        gmpi::IMpUnknown* object = nullptr;
        {
            const gmpi_sdk::CreatingClass creating(subType, uniqueId);
            object = create();
        }
        // A creation function that answers nothing breaks its contract: the
        // host is told of a failure, never of a success without an object.
        if (object == nullptr)
        {
            gmpi_sdk::noteCreationAnsweredNothing(subType, uniqueId);
            return gmpi::MpResultFail;
        }
        // A first-generation object takes its host now (the test is on its
        // dynamic type, not a query). attachHost contains its own failures
        // (it is noexcept) and reports them as MpResultFail; the host, told of
        // a failure, would never release the object, so it is released here
        // and out stays null.
        auto* legacy = handOver == HostHandOver::toFirstGeneration
                           ? dynamic_cast<gmpi::IMpLegacyInitialization*>(object)
                           : nullptr;
        if (legacy != nullptr && legacy->attachHost(host) == gmpi::MpResultFail)
        {
            object->release();
            return gmpi::MpResultFail;
        }
        *returnInterface = object;
        return gmpi::MpResultOk;
    });
}

namespace
{
int32_t copyText(std::string_view text, int32_t capacity, char* returnText) noexcept
{
    if (capacity <= 0 || returnText == nullptr)
        return gmpi::MpResultFail;
    return gmpi_sdk::copyDiagnosticText(text, returnText, static_cast<size_t>(capacity)) ? gmpi::MpResultOk
                                                                                          : gmpi::MpResultFail;
}
} // namespace

int32_t MP_STDCALL MpFactory::getRegistrationProblemCount(int32_t* returnCount) noexcept
{
    if (returnCount == nullptr)
        return gmpi::MpResultFail;
    *returnCount = gmpi_sdk::ModuleDiagnostics::record().registrationProblemCount();
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL MpFactory::getRegistrationProblem(int32_t index, int32_t capacity, char* returnText) noexcept
{
    const auto& record = gmpi_sdk::ModuleDiagnostics::record();
    const int32_t copied = copyText(record.registrationProblem(index), capacity, returnText);
    return index >= 0 && index < record.registrationProblemCount() ? copied : gmpi::MpResultFail;
}

int32_t MP_STDCALL MpFactory::getFailureCount(int32_t* returnCount) noexcept
{
    if (returnCount == nullptr)
        return gmpi::MpResultFail;
    *returnCount = gmpi_sdk::ModuleDiagnostics::record().containedFailureCount();
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL MpFactory::getLastFailure(int32_t capacity, char* returnText) noexcept
{
    return copyText(gmpi_sdk::ModuleDiagnostics::record().lastFailure(), capacity, returnText);
}

int32_t MP_STDCALL MpFactory::getMessageCount(int32_t* returnCount) noexcept
{
    if (returnCount == nullptr)
        return gmpi::MpResultFail;
    *returnCount = gmpi_sdk::ModuleDiagnostics::record().messageCount();
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL MpFactory::getMessage(int32_t number, int32_t capacity, char* returnText) noexcept
{
    const auto& record = gmpi_sdk::ModuleDiagnostics::record();
    const int32_t copied = copyText(record.message(number), capacity, returnText);
    return record.messageKept(number) ? copied : gmpi::MpResultFail;
}

namespace
{
bool answers(gmpi::IMpUnknown* object, const gmpi::MpGuid& iid)
{
    void* answered = nullptr;
    if (object->queryInterface(iid, &answered) != gmpi::MpResultOk || answered == nullptr)
        return false;
    static_cast<gmpi::IMpUnknown*>(answered)->release();
    return true;
}

// What one object of the class shows: its generation, drawing interfaces and
// pins. The object is the factory's own, made for this and released here.
void describeObject(gmpi::IMpUnknown* object, gmpi_sdk::ClassDescription& described)
{
    if (answers(object, gmpi::MP_IID_GUI_PLUGIN2B) || answers(object, gmpi::MP_IID_GUI_PLUGIN2))
        described.generation = gmpi::MP_GENERATION_SECOND;
    else if (answers(object, gmpi::MP_IID_GUI_PLUGIN))
        described.generation = gmpi::MP_GENERATION_FIRST;
    if (answers(object, gmpi::MP_IID_GRAPHICS_WIN_GDI))
        described.drawing |= gmpi::MP_DRAWS_WINDOWED;
    if (answers(object, gmpi::SE_IID_GRAPHICS_COMPOSITED))
        described.drawing |= gmpi::MP_DRAWS_COMPOSITED;
    if (answers(object, gmpi::MP_IID_COMPOSITED_DRAWING))
        described.drawing |= gmpi::MP_DRAWS_COMPOSITED_CONTEXT;
    if (const auto* pins = dynamic_cast<const gmpi_sdk::DescribesPins*>(object))
        described.pins = pins->describePins();
}

// Text of length units copied with its terminator into capacity units at
// out, never past them; the whole length into *returnLength when given.
template <class Unit>
int32_t copyDescribedText(std::basic_string_view<Unit> text, int32_t capacity, Unit* out, int32_t* returnLength)
{
    if (capacity <= 0 || out == nullptr)
        return gmpi::MpResultFail;
    if (returnLength != nullptr)
        *returnLength = static_cast<int32_t>(text.size());
    size_t copied = std::min(text.size(), static_cast<size_t>(capacity) - 1);
    if constexpr (sizeof(Unit) == 1)
    {
        // Whole UTF-8 sequences only.
        if (copied < text.size())
            while (copied > 0 && (static_cast<unsigned char>(text[copied]) & 0xC0) == 0x80)
                --copied;
    }
    else if (copied < text.size() && copied > 0 && text[copied] >= 0xDC00 && text[copied] <= 0xDFFF)
        --copied; // never half a surrogate pair
    std::copy_n(text.data(), copied, out);
    out[copied] = Unit{0};
    return copied == text.size() ? gmpi::MpResultOk : gmpi::MpResultFail;
}
} // namespace

const std::vector<gmpi_sdk::ClassDescription>& MpFactory::describeClasses()
{
    if (described)
        return description;
    // A class whose object cannot be made is described as such; its failure
    // is told when the host creates it, not here, where the host asked for
    // no object.
    const auto failures = gmpi_sdk::ModuleDiagnostics::record().failureState();
    std::vector<gmpi_sdk::ClassDescription> classes;
    classes.reserve(registry.size());
    for (const auto& registered : registry)
    {
        const Key& key = registered.first;
        const gmpi_sdk::CreateFunction create = registered.second;
        gmpi_sdk::ClassDescription& entry = classes.emplace_back();
        entry.subType = key.first;
        entry.identifier = key.second;
        if (create == nullptr)
            continue;
        // A creation function that raises or answers nothing leaves the
        // class undescribed; the guard notes its failure for the developer.
        gmpi::IMpUnknown* object = nullptr;
        gmpi_sdk::guardHostCallNoResult([&] {
            const gmpi_sdk::CreatingClass creating(key.first, key.second.c_str());
            object = create();
        });
        if (object == nullptr)
            continue;
        gmpi_sdk::guardHostCallNoResult([&] { describeObject(object, entry); });
        object->release();
    }
    gmpi_sdk::ModuleDiagnostics::record().restoreFailureState(failures);
    description = std::move(classes);
    described = true;
    return description;
}

const gmpi_sdk::ClassDescription* MpFactory::describedClass(int32_t classIndex) noexcept
{
    const std::vector<gmpi_sdk::ClassDescription>* classes = nullptr;
    gmpi_sdk::guardHostCallNoResult([&] { classes = &describeClasses(); });
    if (classes == nullptr || classIndex < 0 || static_cast<size_t>(classIndex) >= classes->size())
        return nullptr;
    return &(*classes)[static_cast<size_t>(classIndex)];
}

const gmpi_sdk::PinDescription* MpFactory::describedPin(int32_t classIndex, int32_t pinNumber) noexcept
{
    const gmpi_sdk::ClassDescription* entry = describedClass(classIndex);
    if (entry == nullptr || pinNumber < 0 || static_cast<size_t>(pinNumber) >= entry->pins.size())
        return nullptr;
    return &entry->pins[static_cast<size_t>(pinNumber)];
}

int32_t MP_STDCALL MpFactory::getClassCount(int32_t* returnCount) noexcept
{
    if (returnCount == nullptr)
        return gmpi::MpResultFail;
    return gmpi_sdk::guardHostCall([&] {
        *returnCount = static_cast<int32_t>(describeClasses().size());
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL MpFactory::getClass(int32_t classIndex, int32_t* returnSubType, int32_t* returnGeneration,
                                       int32_t* returnDrawing, int32_t* returnPinCount) noexcept
{
    const gmpi_sdk::ClassDescription* entry = describedClass(classIndex);
    if (entry == nullptr || returnSubType == nullptr || returnGeneration == nullptr || returnDrawing == nullptr ||
        returnPinCount == nullptr)
        return gmpi::MpResultFail;
    *returnSubType = entry->subType;
    *returnGeneration = entry->generation;
    *returnDrawing = entry->drawing;
    *returnPinCount = static_cast<int32_t>(entry->pins.size());
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL MpFactory::getClassIdentifier(int32_t classIndex, int32_t capacity, char16_t* returnIdentifier,
                                                 int32_t* returnLength) noexcept
{
    const gmpi_sdk::ClassDescription* entry = describedClass(classIndex);
    if (entry == nullptr)
        return gmpi::MpResultFail;
    return copyDescribedText(std::u16string_view(entry->identifier), capacity, returnIdentifier, returnLength);
}

int32_t MP_STDCALL MpFactory::getPin(int32_t classIndex, int32_t pinNumber, int32_t* returnPinIndex,
                                     int32_t* returnKind, int32_t* returnDirection) noexcept
{
    const gmpi_sdk::PinDescription* pin = describedPin(classIndex, pinNumber);
    if (pin == nullptr || returnPinIndex == nullptr || returnKind == nullptr || returnDirection == nullptr)
        return gmpi::MpResultFail;
    *returnPinIndex = pin->index;
    *returnKind = pin->kind;
    *returnDirection = static_cast<int32_t>(pin->direction);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL MpFactory::getPinName(int32_t classIndex, int32_t pinNumber, int32_t capacity, char* returnName,
                                         int32_t* returnLength) noexcept
{
    const gmpi_sdk::PinDescription* pin = describedPin(classIndex, pinNumber);
    if (pin == nullptr)
        return gmpi::MpResultFail;
    return copyDescribedText(std::string_view(pin->name), capacity, returnName, returnLength);
}

std::u16string MpFactory::buildText()
{
    std::u16string text = u"MS Compiler V";
    for (char digit : std::to_string(compilerVersion))
        text.push_back(static_cast<char16_t>(digit));
    text += u" (Release)";
    return text;
}

int32_t MP_STDCALL MpFactory::getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars,
                                         char16_t* returnCompilerInformation) noexcept
{
    if (returnSdkVersion == nullptr)
        return gmpi::MpResultFail;
    *returnSdkVersion = interfaceVersion;
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        const std::u16string text = buildText();
        if (maxChars <= 0 || returnCompilerInformation == nullptr)
            return gmpi::MpResultFail;
        // Copy with the terminator, never past the caller's capacity; a text
        // that does not fit is cut short, still terminated, and reported.
        const size_t capacity = static_cast<size_t>(maxChars);
        const size_t copied = std::min(text.size(), capacity - 1);
        std::copy_n(text.data(), copied, returnCompilerInformation);
        returnCompilerInformation[copied] = u'\0';
        return copied == text.size() ? gmpi::MpResultOk : gmpi::MpResultFail;
    });
}
