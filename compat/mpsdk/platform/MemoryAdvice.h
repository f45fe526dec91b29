#pragma once

// Deprecated: <mpsdk/platform/MemoryAdvice.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/memory/MemoryAdvice.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/platform/MemoryAdvice.h> is deprecated: include <mpsdk/memory/MemoryAdvice.h>")
#endif
#include <mpsdk/memory/MemoryAdvice.h>
