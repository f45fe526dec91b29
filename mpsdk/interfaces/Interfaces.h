#pragma once

// The whole binary interface in one header (target mpsdk::interfaces,
// header-only): what a host needs to load and drive a module, and what a
// module answers. One header per interface family, each with its identifiers,
// the module's side and the host's side, and the contracts of each operation:
//
//   Unknown.h            gmpi::IMpUnknown and the conventions of every table
//   Factory.h            the factory interfaces, MP_GetFactory and its pointer type
//   Gui.h                GUI objects of both generations and their hosts
//   Dialogs.h            the host's file dialogs and the completion callback
//   Diagnostics.h        the module's record of its mistakes and its developer's messages
//   Description.h        the module's classes and their pins, for a host that asks
//   String.h             gmpi::IString, text handed to the other side
//   WindowedDrawing.h    drawing into a child window (Win32)
//   CompositedDrawing.h  drawing into a surface the host composites
//
// Beneath them: MP_STDCALL (CallConvention.h), the result codes
// (ResultCodes.h), the identifier type (MpGuid.h), the pairing of an
// interface with its identifier (InterfaceIdentity.h), the geometry the
// drawing interfaces exchange (Geometry.h), and the guard that keeps an
// exception from crossing the boundary (HostCallGuard.h).

#include <mpsdk/interfaces/CallConvention.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Description.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/InterfaceIdentity.h>
#include <mpsdk/interfaces/ResultCodes.h>
#include <mpsdk/interfaces/String.h>
#include <mpsdk/interfaces/Unknown.h>
#include <mpsdk/interfaces/Query.h>
#include <mpsdk/interfaces/WindowedDrawing.h>
