#pragma once

// A composited drawing object of the module as a host drives it: a
// first-generation object whose size and rectangle go through
// ISeGraphicsComposited, its drawing and the pointer through
// IMpCompositedDrawing.

#include <cstdint>

#include "FirstGenerationObject.h"
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/gfx/MpGeometry.h>

namespace module_host
{
class CompositedObject : public FirstGenerationObject
{
public:
    // Throws HostError naming the first interface the object does not answer.
    CompositedObject(gmpi::IMpUnknown* created, Trace& trace);

    // desiredSize with the suggestion (traced), then setBounds with the
    // rectangle of size at (0, 0). Throws HostError when either fails.
    MpSize place(MpSize size);
    // A pointer event (action 0 down, 1 move, 2 up); answers what the object
    // answered.
    int32_t pointer(int action, int32_t flags, float x, float y);
    // draw with the context; answers what the object answered.
    int32_t draw(IMpDrawingContext* context);

private:
    ISeGraphicsComposited* graphics;
    IMpCompositedDrawing* drawing;
};
} // namespace module_host
