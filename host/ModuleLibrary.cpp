#include <mpsdk/host/ModuleLibrary.h>

#include <filesystem>
#include <system_error>

#include <mpsdk/host/LibraryLoader.h>
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/Utf8Paths.h>
#include <mpsdk/interfaces/Unknown.h>

namespace mpsdk::host
{
namespace
{
CallGate* gateOrOwn(CallGate* given, std::unique_ptr<CallGate>& own)
{
    if (given)
        return given;
    own = std::make_unique<CallGate>();
    return own.get();
}
} // namespace

ModuleLibrary::ModuleLibrary(const std::string& utf8Path, CallGate* callGate)
    : ModuleLibrary(utf8Path, ThrowFailure, callGate)
{
}

ModuleLibrary::ModuleLibrary(const std::string& utf8Path, OnFailure onFailure, CallGate* callGate)
    : givenPath(utf8Path), fullPath(fullPathOf(utf8Path)), gate(gateOrOwn(callGate, ownGate))
{
    load(onFailure);
}

void ModuleLibrary::load(OnFailure onFailure)
{
    if (onFailure == ThrowFailure)
    {
        std::error_code statusError;
        const auto status = std::filesystem::status(pathFromUtf8(fullPath), statusError);
        if (!std::filesystem::exists(status))
            throw HostError("cannot load module '" + givenPath + "': no such file");
        if (std::filesystem::is_directory(status))
            throw HostError("cannot load module '" + givenPath + "': it is a folder");
    }

    // A full path: the loader must not search its own folders for the name.
    gate->plain("load the library (its static initialisation)",
                [&] { handle = platform::openLibrary(fullPath, error); });
    if (!handle)
    {
        if (onFailure == ThrowFailure)
            throw HostError("cannot load module '" + givenPath + "': " + error);
        return;
    }

    getFactory = reinterpret_cast<gmpi::MpGetFactoryFunction>(platform::findExport(handle, "MP_GetFactory"));
    if (!getFactory && onFailure == ThrowFailure)
    {
        unload();
        throw HostError("'" + givenPath + "' is not a module library: it does not export MP_GetFactory");
    }
}

ModuleLibrary::~ModuleLibrary()
{
    try
    {
        unload();
    }
    catch (...)
    {
        // An exception from the module's teardown while the host ends: nothing is left to tell.
    }
}

void ModuleLibrary::unload()
{
    if (!handle)
        return;
    void* const closing = handle;
    handle = nullptr;
    getFactory = nullptr;
    gate->plain("unload the library (its exit-time teardown)", [&] { platform::closeLibrary(closing); });
}

gmpi::IMpUnknown* ModuleLibrary::factoryEntry()
{
    if (!getFactory)
        throw HostError("'" + givenPath + "' exports no MP_GetFactory");
    void* entryObject = nullptr;
    const int32_t result = gate->code("MP_GetFactory", [&] { return getFactory(&entryObject); });
    if (result != gmpi::MpResultOk || !entryObject)
    {
        if (entryObject)
            gate->count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(entryObject)->release(); });
        throw HostError("MP_GetFactory of '" + givenPath + "' answered " + resultText(result) +
                        (entryObject ? "" : " and no factory"));
    }
    return static_cast<gmpi::IMpUnknown*>(entryObject);
}
} // namespace mpsdk::host
