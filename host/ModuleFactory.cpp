/*
 * Wraps the object from MP_GetFactory and creates module objects through the factory interfaces it
 * answers. The constructor takes over the entry reference, looks for IMpFactory2 and IMpFactory
 * separately and needs at least one. create picks the creation call and, on failure, adds the
 * module's own diagnostic text to the HostError if there is a new one.
 */
#include <mpsdk/host/ModuleFactory.h>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Query.h>

namespace mpsdk::host
{
ModuleFactory::ModuleFactory(gmpi::IMpUnknown* entryObject) : entry(entryObject)
{
    // Each query that succeeds adds a reference of its own, which the destructor gives back
    // besides the entry's.
    if (gmpi::IMpFactory2* pointer = nullptr; gmpi::query(*entry, pointer) == gmpi::MpResultOk && pointer)
        factory2 = pointer;
    if (gmpi::IMpFactory* pointer = nullptr; gmpi::query(*entry, pointer) == gmpi::MpResultOk && pointer)
        factory = pointer;
    if (!factory && !factory2)
    {
        // Neither query left a reference and no destructor follows the throw, so the entry is all
        // there is to release.
        entry->release();
        throw HostError("the object from MP_GetFactory answers neither IMpFactory nor IMpFactory2");
    }
}

ModuleFactory::~ModuleFactory()
{
    if (factory2)
        factory2->release();
    if (factory)
        factory->release();
    entry->release();
}

ModuleFactory::SdkInfo ModuleFactory::sdkInfo()
{
    gmpi::IMpFactory* info = factory ? factory : factory2;
    char16_t text[256] = {};
    SdkInfo result;
    const int32_t answer = info->getSdkInfo(&result.version, 256, text);
    if (answer != gmpi::MpResultOk)
        throw HostError("getSdkInfo answered " + resultText(answer));
    text[255] = 0; // never read past the buffer, whatever the module wrote
    result.buildText = utf8FromUtf16(text);
    return result;
}

gmpi::IMpUnknown* ModuleFactory::create(const char16_t* classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                                        CreateCall call)
{
    if (call == CreateCall::CreateInstance2 && !factory2)
        throw HostError("the module's factory does not answer IMpFactory2: it has no createInstance2");
    // Preferred takes createInstance2 where the factory has it and createInstance otherwise. Only
    // createInstance receives hostObject; an object made the other way gets the host later,
    // through attachHost.
    const bool second = call == CreateCall::CreateInstance2 || (call == CreateCall::Preferred && factory2);
    gmpi::IMpFactory* first = factory ? factory : factory2; // IMpFactory2 carries createInstance too
    const ModuleDiagnosticsReader diagnostics(entry);
    // Taken before the call, so that lastFailure is quoted only if the count changed during it and
    // an older failure is not blamed.
    const int32_t failuresBefore = diagnostics.failureCount();
    void* object = nullptr;
    const int32_t answer = second ? factory2->createInstance2(classId, subType, &object)
                                  : first->createInstance(classId, subType, hostObject, &object);
    // An Ok answer without an object counts as a failure too. An object that comes with an error
    // answer is released; after that its pointer is only compared with null to word the message.
    if (answer != gmpi::MpResultOk || !object)
    {
        if (object)
            static_cast<gmpi::IMpUnknown*>(object)->release();
        throw HostError("the module cannot create \"" + utf8FromUtf16(classId) + "\" (sub-type " +
                        std::to_string(subType) + "): " + (second ? "createInstance2" : "createInstance") +
                        " answered " + resultText(answer) + (object ? "" : " and no object") +
                        (diagnostics.failureCount() != failuresBefore
                             ? "; the module says: " + quotedText(diagnostics.lastFailure())
                             : std::string()));
    }
    // The creation reference passes to the caller; in ModuleSession, GuiObject takes it over.
    return static_cast<gmpi::IMpUnknown*>(object);
}
} // namespace mpsdk::host
