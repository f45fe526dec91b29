#include "CompositedObject.h"

#include "HostError.h"
#include "ResultText.h"
#include "factory/IMpFactory.h"
#include "factory/IMpUserInterface.h"

namespace module_host
{
namespace
{
template <class Interface>
Interface* ask(gmpi::IMpUnknown* object, const char* name)
{
    void* pointer = nullptr;
    if (object->queryInterface(gmpi::interfaceId<Interface>, &pointer) != gmpi::MpResultOk || !pointer)
        throw HostError(std::string("the created object does not answer ") + name);
    return static_cast<Interface*>(pointer);
}

template <class Interface>
int32_t giveBack(Interface*& held, int32_t remaining)
{
    if (held)
    {
        remaining = held->release();
        held = nullptr;
    }
    return remaining;
}
} // namespace

CompositedObject::CompositedObject(gmpi::IMpUnknown* created, Trace& trace) : trace(trace), created(created)
{
    try
    {
        pins = ask<gmpi::IMpUserInterface>(created, "IMpUserInterface (it is no composited object)");
        initialization = ask<gmpi::IMpLegacyInitialization>(created, "IMpLegacyInitialization");
        graphics = ask<ISeGraphicsComposited>(created, "ISeGraphicsComposited (it is no composited object)");
        drawing = ask<IMpCompositedDrawing>(created, "IMpCompositedDrawing (it draws nothing)");
    }
    catch (...)
    {
        releaseAll();
        throw;
    }
}

CompositedObject::~CompositedObject()
{
    releaseAll();
}

void CompositedObject::attach(gmpi::IMpUnknown* hostObject)
{
    const int32_t answer = initialization->attachHost(hostObject);
    if (answer != gmpi::MpResultOk)
        throw HostError("the object refused the host: attachHost answered " + resultText(answer));
}

MpSize CompositedObject::place(MpSize size)
{
    MpSize wanted;
    const int32_t asked = graphics->desiredSize(size, &wanted);
    trace.line("call: desiredSize(" + std::to_string(size.width) + "x" + std::to_string(size.height) + ") -> " +
               resultText(asked) + ", " + std::to_string(wanted.width) + "x" + std::to_string(wanted.height));
    if (asked != gmpi::MpResultOk)
        throw HostError("the object failed desiredSize: it answered " + resultText(asked));
    MpRect bounds;
    bounds.bottom = size.height;
    bounds.right = size.width;
    const int32_t placed = graphics->setBounds(bounds);
    if (placed != gmpi::MpResultOk)
        throw HostError("the object refused its rectangle: setBounds answered " + resultText(placed));
    return wanted;
}

void CompositedObject::deliver(int32_t pinIndex, std::string_view rawValue)
{
    const int32_t stored = pins->receivePinValue(pinIndex, 0, static_cast<int32_t>(rawValue.size()), rawValue.data());
    if (stored != gmpi::MpResultOk)
        throw HostError("the object refused a value for pin " + std::to_string(pinIndex) +
                        ": receivePinValue answered " + resultText(stored));
    const int32_t updated = pins->onPinUpdate(pinIndex, 0);
    if (updated != gmpi::MpResultOk)
        throw HostError("the object failed the update of pin " + std::to_string(pinIndex) +
                        ": onPinUpdate answered " + resultText(updated));
}

int32_t CompositedObject::pointer(int action, int32_t flags, float x, float y)
{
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

int32_t CompositedObject::releaseAll()
{
    int32_t remaining = 0;
    remaining = giveBack(drawing, remaining);
    remaining = giveBack(graphics, remaining);
    remaining = giveBack(initialization, remaining);
    remaining = giveBack(pins, remaining);
    remaining = giveBack(created, remaining);
    return remaining;
}
} // namespace module_host
