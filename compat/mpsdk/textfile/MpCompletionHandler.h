#pragma once

// Deprecated: <mpsdk/textfile/MpCompletionHandler.h> is kept for code written against an earlier mpsdk.
// Its declarations live in <mpsdk/dialogs/MpCompletionHandler.h>; include that instead. Compiling
// this header says so once (define MPSDK_COMPAT_QUIET to keep it quiet).
#ifndef MPSDK_COMPAT_QUIET
#pragma message("<mpsdk/textfile/MpCompletionHandler.h> is deprecated: include <mpsdk/dialogs/MpCompletionHandler.h>")
#endif
#include <mpsdk/dialogs/MpCompletionHandler.h>
