#pragma once

// Deprecated: <mpsdk/interfaces/ModuleDiagnostics.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/factory/ModuleDiagnostics.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/interfaces/ModuleDiagnostics.h> is deprecated: include <mpsdk/factory/ModuleDiagnostics.h>")
#endif
#include <mpsdk/factory/ModuleDiagnostics.h>
