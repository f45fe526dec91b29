#pragma once

// Geometry the drawing bases work out for themselves; the types they
// exchange with the host are the interfaces' own.

#include <mpsdk/interfaces/Geometry.h>

// The size a drawing object asks for, given the host's suggestion: each side
// is kept within 15 to 100 pixels.
MpSize clampDesiredSize(MpSize suggested);
