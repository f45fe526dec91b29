/*
 * Loads shared libraries through dlopen; a failed load gives a null handle and the loader's reason
 * as text.
 */
#include <mpsdk/host/LibraryLoader.h>

#include <dlfcn.h>

namespace mpsdk::host::platform
{
LibraryHandle openLibrary(const std::string& fullPath, std::string& error)
{
    // Drops an older error, so the text read after a failed dlopen belongs to that call.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    void* handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* message = dlerror();
        error = message ? message : "the dynamic loader refused it";
    }
    return handle;
}

void* findExport(LibraryHandle library, const char* name)
{
    return dlsym(library, name);
}

void closeLibrary(LibraryHandle library)
{
    dlclose(library);
}
} // namespace mpsdk::host::platform
