#include <mpsdk/host/ModuleFactory.h>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Query.h>

namespace mpsdk::host
{
std::string quotedClassId(const std::u16string& classId)
{
    return quotedText(utf8FromUtf16(classId));
}

ModuleFactory::ModuleFactory(gmpi::IMpUnknown* entryObject, CallGate* callGate)
    : ModuleFactory(entryObject, ThrowFailure, callGate)
{
}

ModuleFactory::ModuleFactory(gmpi::IMpUnknown* entryObject, OnFailure onFailure, CallGate* callGate)
    : gate(callGate), entry(InterfacePtr<gmpi::IMpUnknown>::adopt(entryObject))
{
    if (!gate)
    {
        ownGate = std::make_unique<CallGate>();
        gate = ownGate.get();
    }
    gmpi::IMpFactory2* asked2 = nullptr;
    if (gate->code("factory.queryInterface(IMpFactory2)", [&] { return gmpi::query(*entry, asked2); }) ==
            gmpi::MpResultOk &&
        asked2)
        second = InterfacePtr<gmpi::IMpFactory2>::adopt(asked2);
    gmpi::IMpFactory* asked = nullptr;
    if (gate->code("factory.queryInterface(IMpFactory)", [&] { return gmpi::query(*entry, asked); }) ==
            gmpi::MpResultOk &&
        asked)
        first = InterfacePtr<gmpi::IMpFactory>::adopt(asked);
    if (!factory() && onFailure == ThrowFailure)
    {
        gate->count("factory.release", [&] { return entry.reset(); });
        throw HostError("the object from MP_GetFactory answers neither IMpFactory nor IMpFactory2");
    }
    gate->plain("factory.queryInterface(IMpModuleDiagnostics)",
                [&] { diagnosticsReader = std::make_unique<ModuleDiagnosticsReader>(entry.get()); });
    gate->watch(diagnosticsReader.get());
}

ModuleFactory::~ModuleFactory()
{
    gate->watch(nullptr);
    try
    {
        if (diagnosticsReader)
            gate->plain("IMpModuleDiagnostics.release", [&] { diagnosticsReader.reset(); });
        if (second)
            gate->count("IMpFactory2.release", [&] { return second.reset(); });
        if (first)
            gate->count("IMpFactory.release", [&] { return first.reset(); });
        if (entry)
            gate->count("factory.release", [&] { return entry.reset(); });
    }
    catch (...)
    {
        // An exception from a release while the host unwinds: nothing is left to tell.
    }
}

ModuleFactory::SdkInfo ModuleFactory::sdkInfo()
{
    gmpi::IMpFactory* const info = factory();
    if (!info)
        throw HostError("the module's factory answers neither IMpFactory nor IMpFactory2");
    char16_t text[256] = {};
    SdkInfo result;
    const int32_t answer = gate->code("getSdkInfo", [&] { return info->getSdkInfo(&result.version, 256, text); });
    if (answer != gmpi::MpResultOk)
        throw HostError("getSdkInfo answered " + resultText(answer) + gate->moduleSays());
    text[255] = 0; // never read past the buffer, whatever the module wrote
    result.buildText = utf8FromUtf16(text);
    return result;
}

int32_t ModuleFactory::createInstance(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                                      gmpi::IMpUnknown*& out)
{
    void* made = nullptr;
    const int32_t answer =
        gate->code("createInstance(" + quotedClassId(classId) + ", " + std::to_string(subType) + ", host)",
                   [&] { return factory()->createInstance(classId.c_str(), subType, hostObject, &made); });
    out = static_cast<gmpi::IMpUnknown*>(made);
    return answer;
}

int32_t ModuleFactory::createInstance2(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown*& out)
{
    void* made = nullptr;
    const int32_t answer =
        gate->code("createInstance2(" + quotedClassId(classId) + ", " + std::to_string(subType) + ")",
                   [&] { return second->createInstance2(classId.c_str(), subType, &made); });
    out = static_cast<gmpi::IMpUnknown*>(made);
    return answer;
}

int32_t ModuleFactory::createPreferred(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                                       gmpi::IMpUnknown*& out)
{
    return second ? createInstance2(classId, subType, out) : createInstance(classId, subType, hostObject, out);
}

gmpi::IMpUnknown* ModuleFactory::create(const char16_t* classId, int32_t subType, gmpi::IMpUnknown* hostObject,
                                        CreateCall call)
{
    if (!factory())
        throw HostError("the module's factory answers neither IMpFactory nor IMpFactory2");
    if (call == CreateCall::CreateInstance2 && !second)
        throw HostError("the module's factory does not answer IMpFactory2: it has no createInstance2");
    const bool useSecond = call == CreateCall::CreateInstance2 || (call == CreateCall::Preferred && second);
    const std::u16string id = classId;
    gmpi::IMpUnknown* object = nullptr;
    const int32_t answer =
        useSecond ? createInstance2(id, subType, object) : createInstance(id, subType, hostObject, object);
    if (answer != gmpi::MpResultOk || !object)
    {
        const std::string says = gate->moduleSays();
        if (object)
            gate->count("object.release", [&] { return object->release(); });
        throw HostError("the module cannot create \"" + utf8FromUtf16(id) + "\" (sub-type " +
                        std::to_string(subType) + "): " + (useSecond ? "createInstance2" : "createInstance") +
                        " answered " + resultText(answer) + (object ? "" : " and no object") + says);
    }
    return object;
}
} // namespace mpsdk::host
