/*
 * Ties an open library to one object's lifetime: the constructor opens it and the destructor
 * closes it if the open succeeded, so the factory function must not be called once the loader is
 * gone.
 */
#include "ModuleLoader.h"

#include <mpsdk/host/LibraryLoader.h>

namespace testing_host
{
ModuleLoader::ModuleLoader(const std::string& path)
{
    handle = mpsdk::host::platform::openLibrary(path, lastError);
}

ModuleLoader::~ModuleLoader()
{
    if (handle)
        mpsdk::host::platform::closeLibrary(handle);
}

GetFactoryFunction ModuleLoader::getFactory() const
{
    if (!handle)
        return nullptr;
    return reinterpret_cast<GetFactoryFunction>(mpsdk::host::platform::findExport(handle, "MP_GetFactory"));
}

std::string builtModulePath()
{
#if defined(_WIN32)
    return "textfile.dll";
#else
    return "./textfile.so";
#endif
}
} // namespace testing_host
