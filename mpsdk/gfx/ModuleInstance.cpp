#include <mpsdk/gfx/ModuleInstance.h>

namespace gmpi_sdk
{
namespace
{
// Any object of this module will do; this one exists only to be pointed at.
const char addressInsideModule = 0;
} // namespace

HINSTANCE moduleInstanceHandle()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &addressInsideModule, &module);
    return module;
}
} // namespace gmpi_sdk
