#include <mpsdk/factory/MpFactory.h>

#include <algorithm>
#include <string_view>

#include <mpsdk/interfaces/Gui.h>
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
