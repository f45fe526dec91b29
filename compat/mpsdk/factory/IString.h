#pragma once

// Deprecated: <mpsdk/factory/IString.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/interfaces/String.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/factory/IString.h> is deprecated: include <mpsdk/interfaces/String.h>")
#endif
#include <mpsdk/interfaces/String.h>
