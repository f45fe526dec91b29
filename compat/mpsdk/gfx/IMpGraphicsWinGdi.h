#pragma once

// Deprecated: <mpsdk/gfx/IMpGraphicsWinGdi.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/interfaces/WindowedDrawing.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/gfx/IMpGraphicsWinGdi.h> is deprecated: include <mpsdk/interfaces/WindowedDrawing.h>")
#endif
#include <mpsdk/interfaces/WindowedDrawing.h>
