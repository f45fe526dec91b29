#pragma once

// Deprecated: <mpsdk/interfaces/HostCallGuard.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/factory/HostCallGuard.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/interfaces/HostCallGuard.h> is deprecated: include <mpsdk/factory/HostCallGuard.h>")
#endif
#include <mpsdk/factory/HostCallGuard.h>
