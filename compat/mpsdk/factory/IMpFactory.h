#pragma once

// Deprecated: <mpsdk/factory/IMpFactory.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/interfaces/Factory.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/factory/IMpFactory.h> is deprecated: include <mpsdk/interfaces/Factory.h>")
#endif
#include <mpsdk/interfaces/Factory.h>
