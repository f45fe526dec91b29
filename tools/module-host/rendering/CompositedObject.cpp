/*
 * Drives a composited object through its two drawing interfaces and traces the calls with their
 * answers. The constructor obtains both interfaces through the base class, which keeps their
 * references. After releaseAll the two pointers must not be used, so place, pointer and draw
 * belong before it.
 */
#include "CompositedObject.h"

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ResultText.h>

namespace module_host
{
// The base is complete before the two ask calls run, so when one throws, the base destructor gives
// back what was already taken.
CompositedObject::CompositedObject(gmpi::IMpUnknown* created, Trace& trace)
    : FirstGenerationObject(created, trace),
      graphics(ask<ISeGraphicsComposited>("ISeGraphicsComposited (it is no composited object)")),
      drawing(ask<IMpCompositedDrawing>("IMpCompositedDrawing (it draws nothing)"))
{
}

MpSize CompositedObject::place(MpSize size)
{
    MpSize wanted;
    const int32_t asked = graphics->desiredSize(size, &wanted);
    // Traced before the check, so a failing answer shows up too.
    trace.line("call: desiredSize(" + std::to_string(size.width) + "x" + std::to_string(size.height) + ") -> " +
               resultText(asked) + ", " + std::to_string(wanted.width) + "x" + std::to_string(wanted.height));
    if (asked != gmpi::MpResultOk)
        throw HostError("the object failed desiredSize: it answered " + resultText(asked));
    // The rectangle takes the suggested size, not the wanted one: for 200x100 with an answer of
    // 150x80, right is 200 and bottom 100, and the caller gets 150x80 back.
    MpRect bounds;
    bounds.bottom = size.height;
    bounds.right = size.width;
    const int32_t placed = graphics->setBounds(bounds);
    if (placed != gmpi::MpResultOk)
        throw HostError("the object refused its rectangle: setBounds answered " + resultText(placed));
    return wanted;
}

int32_t CompositedObject::pointer(int action, int32_t flags, float x, float y)
{
    // Indexed by action, which must be 0 to 2, in the order of PointerStep::Action.
    static const char* const names[] = {"onPointerDown", "onPointerMove", "onPointerUp"};
    const int32_t answer = action == 0   ? drawing->onPointerDown(flags, x, y)
                           : action == 1 ? drawing->onPointerMove(flags, x, y)
                                         : drawing->onPointerUp(flags, x, y);
    trace.line(std::string("call: ") + names[action] + "(" + std::to_string(flags) + ", " + std::to_string(x) + ", " +
               std::to_string(y) + ") -> " + resultText(answer));
    return answer;
}

int32_t CompositedObject::draw(IMpDrawingContext* context)
{
    const int32_t answer = drawing->draw(context);
    trace.line("call: draw -> " + resultText(answer));
    return answer;
}

} // namespace module_host
