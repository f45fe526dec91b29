#pragma once

// Deprecated: <mpsdk/gui/Utf8Conversion.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/utf8/Utf8Conversion.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/gui/Utf8Conversion.h> is deprecated: include <mpsdk/utf8/Utf8Conversion.h>")
#endif
#include <mpsdk/utf8/Utf8Conversion.h>
