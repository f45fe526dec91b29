#pragma once

#include <mpsdk/platform/Win32Api.h>

namespace gmpi_sdk
{
// The instance handle of the module that holds this code, found from an
// address inside it without changing the module's reference count.
HINSTANCE moduleInstanceHandle();
} // namespace gmpi_sdk
