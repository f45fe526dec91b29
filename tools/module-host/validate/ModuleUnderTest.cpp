/*
 * Loads a library, takes its factory and wraps the GUI objects it makes, pairing the references
 * gained by queries with named releases. LoadedModule supplies the entry point, FactoryUnderTest
 * calls it and creates objects, and GuiUnderTest takes over one such object. The three share one
 * ModuleCalls, which stops calling the module once an exception has escaped. Objects must be
 * released before the factory's library is unloaded, because their code lives in that library.
 */
#include "ModuleUnderTest.h"

#include <stdexcept>

#include "KnownInterfaces.h"
#include "ProcessState.h"
#include "HostKit.h"
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/interfaces/Query.h>

namespace module_host::validate
{
std::string quoted16(const std::u16string& text)
{
    return quotedText(utf8FromUtf16(text));
}

LoadedModule::LoadedModule(const std::string& fullPath, ModuleCalls& calls) : path(fullPath), calls(calls)
{
    calls.plain("load the library (its static initialisation)",
                [&] { handle = mpsdk::host::platform::openLibrary(path, error); });
    if (!handle)
        return;
    noteModuleLoaded(handle);
    getFactory = reinterpret_cast<gmpi::MpGetFactoryFunction>(mpsdk::host::platform::findExport(handle, "MP_GetFactory"));
}

LoadedModule::~LoadedModule()
{
    // After an explicit unload() the handle is null, so this second call does nothing.
    unload();
}

void LoadedModule::unload()
{
    if (!handle)
        return;
    calls.plain("unload the library (its exit-time teardown)", [&] { mpsdk::host::platform::closeLibrary(handle); });
    handle = nullptr;
    getFactory = nullptr;
}

FactoryUnderTest::FactoryUnderTest(LoadedModule& module, ModuleCalls& calls) : calls(calls)
{
    if (!module.entry())
        throw std::runtime_error("the library exports no MP_GetFactory");
    void* out = nullptr;
    const int32_t answer = calls.result("MP_GetFactory", [&] { return module.entry()(&out); });
    // Both the code and the pointer are tested, since a module can answer MpResultOk and still
    // leave out null; the message then adds "and no object".
    if (answer != gmpi::MpResultOk || !out)
        throw std::runtime_error("MP_GetFactory answered " + resultText(answer) + (out ? "" : " and no object"));
    entry = static_cast<gmpi::IMpUnknown*>(out);
    gmpi::IMpFactory2* asked2 = nullptr;
    if (calls.result("factory.queryInterface(IMpFactory2)", [&] { return gmpi::query(*entry, asked2); }) ==
        gmpi::MpResultOk)
        second = asked2;
    gmpi::IMpFactory* asked = nullptr;
    if (calls.result("factory.queryInterface(IMpFactory)", [&] { return gmpi::query(*entry, asked); }) ==
        gmpi::MpResultOk)
        first = asked;
    // Recorded before first may be pointed at second. That alias has no reference of its own, so
    // the destructor releases first only when this is true; otherwise IMpFactory2 would be
    // released twice for one query.
    answersFirst = first != nullptr;
    if (!first && second)
        first = second; // IMpFactory2 carries IMpFactory's operations
    calls.plain("factory.queryInterface(IMpModuleDiagnostics)",
                [&] { diagnosticsReader = std::make_unique<ModuleDiagnosticsReader>(entry); });
    // Watching starts only once the reader exists, so the calls above are made without a check for
    // contained failures.
    calls.watch(diagnosticsReader.get());
}

FactoryUnderTest::~FactoryUnderTest()
{
    // ModuleCalls reads the watched reader after each call, so it must let go of it first: the
    // next call destroys the reader, and the check that follows would use a dead object.
    calls.watch(nullptr);
    try
    {
        if (diagnosticsReader)
            calls.plain("IMpModuleDiagnostics.release", [&] { diagnosticsReader.reset(); });
        if (second)
            calls.count("IMpFactory2.release", [&] { return second->release(); });
        if (answersFirst)
            calls.count("IMpFactory.release", [&] { return first->release(); });
        if (entry)
            calls.count("factory.release", [&] { return entry->release(); });
    }
    catch (...)
    {
        // An exception from release while the checks unwind: the group already ends.
    }
}

int32_t FactoryUnderTest::create(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* host,
                                 gmpi::IMpUnknown*& out)
{
    // The host is used only on this fallback; createInstance2 takes no host, so an object made
    // that way has to be given one through attachHost.
    if (!second)
        return createWithHost(classId, subType, host, out);
    void* made = nullptr;
    const int32_t answer =
        calls.result("createInstance2(" + quoted16(classId) + ", " + std::to_string(subType) + ")",
                     [&] { return second->createInstance2(classId.c_str(), subType, &made); });
    // Stored whatever the answer was, so a refusal that leaves the pointer untouched gives the
    // caller null, not an old value.
    out = static_cast<gmpi::IMpUnknown*>(made);
    return answer;
}

int32_t FactoryUnderTest::createWithHost(const std::u16string& classId, int32_t subType, gmpi::IMpUnknown* host,
                                         gmpi::IMpUnknown*& out)
{
    void* made = nullptr;
    const int32_t answer =
        calls.result("createInstance(" + quoted16(classId) + ", " + std::to_string(subType) + ", host)",
                     [&] { return first->createInstance(classId.c_str(), subType, host, &made); });
    out = static_cast<gmpi::IMpUnknown*>(made);
    return answer;
}

// Asks for the second generation first and stops there if it is answered, so first and second are
// never both set. The legacy interface is asked for only beside the first generation. An object
// that answers neither keeps Generation::None, with created still held for releaseAll.
GuiUnderTest::GuiUnderTest(gmpi::IMpUnknown* created, ModuleCalls& calls) : calls(calls), created(created)
{
    gmpi::IMpUserInterface2B* asked2 = nullptr;
    if (calls.result("object.queryInterface(IMpUserInterface2B)", [&] { return gmpi::query(*created, asked2); }) ==
            gmpi::MpResultOk &&
        asked2)
    {
        second = asked2;
        kind = Generation::Second;
        return;
    }
    gmpi::IMpUserInterface* asked1 = nullptr;
    if (calls.result("object.queryInterface(IMpUserInterface)", [&] { return gmpi::query(*created, asked1); }) ==
            gmpi::MpResultOk &&
        asked1)
    {
        first = asked1;
        kind = Generation::First;
        gmpi::IMpLegacyInitialization* askedLegacy = nullptr;
        if (calls.result("object.queryInterface(IMpLegacyInitialization)",
                         [&] { return gmpi::query(*created, askedLegacy); }) == gmpi::MpResultOk)
            legacy = askedLegacy;
    }
}

GuiUnderTest::~GuiUnderTest()
{
    // An exception leaving a destructor would end the process. When one escapes from a release,
    // guarded() has already marked the calls as stopped, so the group can still learn of it after
    // it is swallowed here.
    try
    {
        releaseAll();
    }
    catch (...)
    {
    }
}

// The second generation has attachHost in its own interface, while the first has it only through
// IMpLegacyInitialization. With neither, the answer is MpResultUnsupported and the module is not
// called.
int32_t GuiUnderTest::attachHost(gmpi::IMpUnknown* host)
{
    const std::string hostText = host ? "host" : "null";
    if (second)
        return calls.result("attachHost(" + hostText + ")", [&] { return second->attachHost(host); });
    if (legacy)
        return calls.result("IMpLegacyInitialization.attachHost(" + hostText + ")",
                            [&] { return legacy->attachHost(host); });
    return gmpi::MpResultUnsupported;
}

// Needs generation() to be First or Second and the references still held: without second it goes
// straight to first, with no null check. onPinUpdate has the same precondition.
int32_t GuiUnderTest::receivePinValue(int32_t index, int32_t tag, int32_t size, const void* data)
{
    const std::string what = "receivePinValue(" + std::to_string(index) + ", " + std::to_string(tag) + ", " +
                             std::to_string(size) + " bytes)";
    if (second)
        return calls.result(what, [&] { return second->receivePinValue(index, tag, size, data); });
    return calls.result(what, [&] { return first->receivePinValue(index, tag, size, data); });
}

int32_t GuiUnderTest::onPinUpdate(int32_t index, int32_t tag)
{
    const std::string what = "onPinUpdate(" + std::to_string(index) + ", " + std::to_string(tag) + ")";
    if (second)
        return calls.result(what, [&] { return second->onPinUpdate(index, tag); });
    return calls.result(what, [&] { return first->onPinUpdate(index, tag); });
}

// Releases created last, so its count is the one returned. For a second-generation object with no
// other holders, the two releases answer 1 and then 0, and 0 is returned. Each pointer is cleared
// after its release, so the destructor or a repeated call releases nothing more, and a repeated
// call returns 0.
int32_t GuiUnderTest::releaseAll()
{
    int32_t remaining = 0;
    if (second)
    {
        remaining = calls.count("IMpUserInterface2B.release", [&] { return second->release(); });
        second = nullptr;
    }
    if (legacy)
    {
        remaining = calls.count("IMpLegacyInitialization.release", [&] { return legacy->release(); });
        legacy = nullptr;
    }
    if (first)
    {
        remaining = calls.count("IMpUserInterface.release", [&] { return first->release(); });
        first = nullptr;
    }
    if (created)
    {
        remaining = calls.count("object.release", [&] { return created->release(); });
        created = nullptr;
    }
    return remaining;
}
} // namespace module_host::validate
