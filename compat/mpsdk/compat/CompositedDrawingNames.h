#pragma once

// Deprecated: the names of <mpsdk/interfaces/CompositedDrawing.h> that
// mpsdk 1.0 declared outside any namespace. They live in gmpi now; these
// aliases keep code written against 1.0 compiling. That header includes this
// one where it finds it (a build that links mpsdk::compat, an installed
// package); write gmpi::IMpCompositedDrawing and the rest in new code.

#include <mpsdk/compat/DrawingContextNames.h>
#include <mpsdk/interfaces/CompositedDrawing.h>

using IMpCompositedDrawing = gmpi::IMpCompositedDrawing;
using gmpi::MP_IID_COMPOSITED_DRAWING;
using gmpi::MP_POINTER_LEFT;
using gmpi::MP_POINTER_RIGHT;
using gmpi::MP_POINTER_MIDDLE;
using gmpi::MP_MODIFIER_SHIFT;
using gmpi::MP_MODIFIER_CONTROL;
using gmpi::MP_MODIFIER_ALT;
