#pragma once

// Deprecated: the names of <mpsdk/interfaces/DrawingContext.h> as mpsdk 1.0
// declared them, outside any namespace. They live in gmpi now; these aliases
// keep code written against 1.0 compiling. That header includes this one
// where it finds it (a build that links mpsdk::compat, an installed
// package); write gmpi::IMpDrawingContext and the rest in new code.

#include <mpsdk/interfaces/DrawingContext.h>

using IMpDrawingContext = gmpi::IMpDrawingContext;
using MpSizeF = gmpi::MpSizeF;
using MpPointF = gmpi::MpPointF;
using gmpi::MP_IID_DRAWING_CONTEXT;
using gmpi::MP_TEXT_ALIGN_LEFT;
using gmpi::MP_TEXT_ALIGN_CENTRE;
using gmpi::MP_TEXT_ALIGN_RIGHT;
using gmpi::MP_TEXT_ALIGN_TOP;
using gmpi::MP_TEXT_ALIGN_MIDDLE;
using gmpi::MP_TEXT_ALIGN_BOTTOM;
