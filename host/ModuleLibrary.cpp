/*
 * Loads a module library and finds its entry point, MP_GetFactory. The constructor either ends
 * with a loaded library and a function pointer or throws a HostError naming the path as given.
 * Objects got through factoryEntry run code inside the library, so they must be released before
 * this object is destroyed.
 */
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
ModuleLibrary::ModuleLibrary(const std::string& utf8Path) : givenPath(utf8Path), fullPath(fullPathOf(utf8Path))
{
    std::error_code error;
    // With an error_code this does not throw; a status of none or not_found fails the exists test
    // below.
    const auto status = std::filesystem::status(pathFromUtf8(fullPath), error);
    if (!std::filesystem::exists(status))
        throw HostError("cannot load module '" + givenPath + "': no such file");
    if (std::filesystem::is_directory(status))
        throw HostError("cannot load module '" + givenPath + "': it is a folder");

    // A full path: the loader must not search its own folders for the name.
    std::string loaderError;
    handle = platform::openLibrary(fullPath, loaderError);
    if (!handle)
        throw HostError("cannot load module '" + givenPath + "': " + loaderError);

    getFactory = reinterpret_cast<gmpi::MpGetFactoryFunction>(platform::findExport(handle, "MP_GetFactory"));
    if (!getFactory)
    {
        // No destructor follows a throw from this constructor, so the library is closed here.
        platform::closeLibrary(handle);
        handle = nullptr;
        throw HostError("'" + givenPath + "' is not a module library: it does not export MP_GetFactory");
    }
}

ModuleLibrary::~ModuleLibrary()
{
    if (handle)
        platform::closeLibrary(handle);
}

gmpi::IMpUnknown* ModuleLibrary::factoryEntry()
{
    void* entry = nullptr;
    const int32_t result = getFactory(&entry);
    // Success needs both an Ok answer and a pointer. A pointer that comes with an error is
    // released before the throw; a good one passes to the caller with its reference.
    if (result != gmpi::MpResultOk || !entry)
    {
        if (entry)
            static_cast<gmpi::IMpUnknown*>(entry)->release();
        throw HostError("MP_GetFactory of '" + givenPath + "' answered " + resultText(result) +
                        (entry ? "" : " and no factory"));
    }
    return static_cast<gmpi::IMpUnknown*>(entry);
}
} // namespace mpsdk::host
