#pragma once

// Deprecated: <mpsdk/factory/CallConvention.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/interfaces/CallConvention.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/factory/CallConvention.h> is deprecated: include <mpsdk/interfaces/CallConvention.h>")
#endif
#include <mpsdk/interfaces/CallConvention.h>
