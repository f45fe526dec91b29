#include "ModuleLoader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace testing_host
{
#if defined(_WIN32)
ModuleLoader::ModuleLoader(const std::string& path)
{
    handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle)
        lastError = "LoadLibrary failed with error " + std::to_string(GetLastError());
}

ModuleLoader::~ModuleLoader()
{
    if (handle)
        FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

GetFactoryFunction ModuleLoader::getFactory() const
{
    if (!handle)
        return nullptr;
    return reinterpret_cast<GetFactoryFunction>(
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), "MP_GetFactory")));
}

std::string builtModulePath()
{
    return "textfile.dll";
}
#else
ModuleLoader::ModuleLoader(const std::string& path)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* message = dlerror();
        lastError = message ? message : "dlopen failed";
    }
}

ModuleLoader::~ModuleLoader()
{
    if (handle)
        dlclose(handle);
}

GetFactoryFunction ModuleLoader::getFactory() const
{
    if (!handle)
        return nullptr;
    return reinterpret_cast<GetFactoryFunction>(dlsym(handle, "MP_GetFactory"));
}

std::string builtModulePath()
{
    return "./textfile.so";
}
#endif
} // namespace testing_host
