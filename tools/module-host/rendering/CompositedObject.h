#pragma once

// A composited drawing object of the module as a host drives it: pin values
// through gmpi::IMpUserInterface, the host handed over through
// gmpi::IMpLegacyInitialization, size and rectangle through
// ISeGraphicsComposited, drawing and the pointer through
// IMpCompositedDrawing. Every reference taken is given back at the end.

#include <cstdint>
#include <string>
#include <string_view>

#include "Trace.h"
#include "gfx/GfxHostInterfaces.h"
#include "gfx/IMpCompositedDrawing.h"
#include "gfx/ISeGraphicsComposited.h"
#include "gfx/MpGeometry.h"

namespace gmpi
{
class IMpUnknown;
class IMpUserInterface;
class IMpLegacyInitialization;
} // namespace gmpi

namespace module_host
{
class CompositedObject
{
public:
    // Takes over the creator's reference on created. Throws HostError naming
    // the first interface the object does not answer.
    CompositedObject(gmpi::IMpUnknown* created, Trace& trace);
    ~CompositedObject();
    CompositedObject(const CompositedObject&) = delete;
    CompositedObject& operator=(const CompositedObject&) = delete;

    // attachHost; throws HostError unless the object accepts the host.
    void attach(gmpi::IMpUnknown* hostObject);
    // desiredSize with the suggestion (traced), then setBounds with the
    // rectangle of size at (0, 0). Throws HostError when either fails.
    MpSize place(MpSize size);
    // receivePinValue, then onPinUpdate; throws HostError when either fails.
    void deliver(int32_t pinIndex, std::string_view rawValue);
    // A pointer event; answers what the object answered.
    int32_t pointer(int action, int32_t flags, float x, float y);
    // draw with the context; answers what the object answered.
    int32_t draw(IMpDrawingContext* context);

    // Gives back every reference the host holds; answers the count the last
    // release reported, 0 when the object is gone.
    int32_t releaseAll();

private:
    Trace& trace;
    gmpi::IMpUnknown* created;
    gmpi::IMpUserInterface* pins = nullptr;
    gmpi::IMpLegacyInitialization* initialization = nullptr;
    ISeGraphicsComposited* graphics = nullptr;
    IMpCompositedDrawing* drawing = nullptr;
};
} // namespace module_host
