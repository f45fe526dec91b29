#pragma once

// Everything a host needs to load and drive a module, in one header (target
// mpsdk::interfaces, header-only): the entry function MP_GetFactory and its
// pointer type gmpi::MpGetFactoryFunction, MP_STDCALL, the result codes, the
// interface identifiers, gmpi::IMpUnknown, the factory interfaces, the GUI
// interfaces a host calls, and the host interfaces and gmpi::IString that a
// host implements for the module, and the factory's optional
// gmpi::IMpModuleDiagnostics. The graphics host interfaces of the two
// drawing bases are in gfx/GfxHostInterfaces.h.

#include "CallConvention.h"
#include "HostInterfaces.h"
#include "IMpFactory.h"
#include "IMpModuleDiagnostics.h"
#include "IMpUnknown.h"
#include "IMpUserInterface.h"
#include "IString.h"
#include "InterfaceIds.h"
#include "ModuleEntry.h"
#include "ResultCodes.h"
