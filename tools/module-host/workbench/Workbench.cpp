/*
 * Runs one build of a module at a time, passes pin values, pointer actions and drawing to its
 * object, and swaps in a new build on request. Calls into the object that may run its code for
 * long go through intoModule, whose depth count makes a reload wait. Values set by the host and
 * values the object writes back meet in one map, which reload replays into the new object.
 * Messages the module registers are collected after most calls and go to the view, or to the trace
 * without one.
 */
#include "workbench/Workbench.h"

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/Utf8Paths.h>
#include <mpsdk/interfaces/CompositedDrawing.h>

namespace module_host
{
Workbench::Workbench(WorkbenchSettings chosen, DialogAnswers& answers, Trace& callTrace)
    : settings(std::move(chosen)), dialogs(answers), trace(callTrace), resources(settings.resources), values(callTrace)
{
    for (const PanelPin& pin : settings.pins)
        values.declare(pin.index, pin.kind, pin.name);
}

Workbench::~Workbench()
{
    // The object first, then its library, then the copy it was loaded from.
    module.reset();
    copy.reset();
}

template <class Call> auto Workbench::intoModule(Call&& call)
{
    // A count, since calls can nest: a dialog opened inside one call may let a second one in, and
    // when that ends the depth falls from 2 to 1, still busy. The destructor lowers it when the
    // call throws as well.
    struct Depth
    {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } inside(callDepth);
    return call();
}

void Workbench::tell(const std::string& line)
{
    if (view)
        view->note(line);
    else
        trace.line(line);
}

void Workbench::readMessages()
{
    if (module)
        for (const std::string& message : module->registrationMessages())
            tell(message);
}

Workbench::Load Workbench::loadBuild()
{
    Load next;
    // The number is stored by the caller only after success, so a failed attempt does not use it
    // up.
    const int number = generation + 1;
    std::string path = settings.module;
    if (settings.loadsCopies)
    {
        next.copy = std::make_unique<ModuleCopy>(pathFromUtf8(settings.module), number);
        path = next.copy->path();
    }
    // If this throws, next is destroyed on the way out and its copy is removed with it; the
    // members have not been touched.
    next.module = std::make_unique<LoadedModule>(path, settings.classId, settings.subType, *this, dialogs, resources,
                                                 trace);
    return next;
}

void Workbench::load()
{
    // The watch takes its stamp before the file is read, so a build that replaces the file during
    // the load still shows as a change.
    if (settings.loadsCopies)
        watch.emplace(pathFromUtf8(settings.module));
    Load first = loadBuild();
    copy = std::move(first.copy);
    module = std::move(first.module);
    generation = 1;
    intoModule([&] { module->start(); });
    tell("workbench: loaded " + settings.module + ": " + module->kindOfObject());
    readMessages();
}

bool Workbench::reloadIfChanged()
{
    // The order matters: changedAndSettled records a look, so it comes last and no look is spent
    // while a call is under way. The change is still noticed afterwards, as nothing has accepted
    // it.
    if (!watch || inModuleCall() || !watch->changedAndSettled())
        return false;
    return reload();
}

bool Workbench::reload()
{
    if (inModuleCall())
    {
        tell("workbench: the module is busy (a dialog is open); the new build waits");
        return false;
    }
    // Accepted before loading, so that a build that fails is not tried again at each look, while a
    // file written during the load counts as new.
    if (watch)
        watch->accept();
    Load next;
    try
    {
        // The old build is still whole here. For this moment both are loaded, which is why the new
        // one has its own copy.
        next = loadBuild();
    }
    catch (const std::exception& error)
    {
        tell(std::string("workbench: the new build was not loaded, the old one goes on running: ") + error.what());
        return false;
    }
    // Now the old build goes: its object released, its library unloaded.
    module.reset();
    copy.reset();
    // The copy and the module move in only after the old pair is gone, in the order module, then
    // copy, so no library outlives its file.
    copy = std::move(next.copy);
    module = std::move(next.module);
    ++generation;
    size_t sentAgain = 0;
    try
    {
        intoModule([&] { module->start(); });
        // The view hears of the new object before the values arrive, so that they land on its
        // fresh state.
        if (view)
            view->objectReplaced();
        // A copy: what the object sends back while it takes them changes them.
        const std::map<int32_t, std::string> values = kept;
        // A refused value is reported and the next pin still gets its own; any other exception
        // leaves the loop for the outer handler.
        for (const auto& value : values)
            try
            {
                intoModule([&] { module->deliver(value.first, value.second); });
                ++sentAgain;
                if (view)
                    view->valueSet(value.first, value.second);
            }
            catch (const HostError& refused)
            {
                tell(std::string("workbench: the new build did not take the kept value of pin ") +
                     std::to_string(value.first) + ": " + refused.what());
            }
    }
    catch (const std::exception& error)
    {
        // The old build can no longer come back, so a failure here is reported and the new one
        // stays in place.
        tell(std::string("workbench: the new build failed as it started: ") + error.what());
    }
    tell("workbench: reloaded " + settings.module + " (build " + std::to_string(generation) + "), " +
         std::to_string(sentAgain) + (sentAgain == 1 ? " pin value" : " pin values") + " sent again");
    readMessages();
    if (view)
        view->redraw();
    return true;
}

void Workbench::set(int32_t pin, const std::string& raw)
{
    const PanelPin* row = findPin(settings.pins, pin);
    // Kept before the delivery, so that a value the object writes to the same pin during the call
    // replaces it. Pins without a row are kept too; only known outputs are left out.
    if (!row || row->direction != PinDirection::Out)
        kept[pin] = raw;
    if (view)
        view->valueSet(pin, raw);
    try
    {
        intoModule([&] { module->deliver(pin, raw); });
    }
    catch (...)
    {
        // What the module registered often explains the refusal, so it is told before the
        // exception goes on to the caller.
        readMessages();
        throw;
    }
    readMessages();
}

void Workbench::update(int32_t pin)
{
    intoModule([&] { module->update(pin); });
    readMessages();
}

// When both go through, the kept value is false, so a reload sends the button as released.
void Workbench::press(int32_t pin)
{
    set(pin, boolWireForm(true));
    set(pin, boolWireForm(false));
}

int32_t Workbench::pointer(PointerAction action, int32_t flags, float x, float y)
{
    const int32_t answer = intoModule([&] { return module->pointer(action, flags, x, y); });
    readMessages();
    return answer;
}

MpSize Workbench::place(MpSize size)
{
    return intoModule([&] { return module->place(size); });
}

int32_t Workbench::draw(gmpi::IMpDrawingContext* context)
{
    return intoModule([&] { return module->draw(context); });
}

void Workbench::dropCapture()
{
    if (module)
        module->hostObject().dropCapture();
}

void Workbench::pinWritten(int32_t pin, std::string_view bytes)
{
    // Recorded before any filtering, so outputs and unknown pins are in the record as well.
    values.record(pin, static_cast<int32_t>(bytes.size()), bytes.data());
    // A value the module sets on a pin the host also sets is that pin's value
    // now; values on outputs and on pins nothing describes are the module's.
    const PanelPin* row = findPin(settings.pins, pin);
    if (row && row->direction == PinDirection::InOut)
        kept[pin] = std::string(bytes);
    if (view)
        view->valueArrived(pin, bytes);
}

void Workbench::redrawAsked(const MpRect*)
{
    if (view)
        view->redraw();
}

void WorkbenchTarget::deliver(int32_t pin, const std::string& rawValue)
{
    workbench.set(pin, rawValue);
    settled();
}

void WorkbenchTarget::update(int32_t pin)
{
    workbench.update(pin);
    settled();
}

void WorkbenchTarget::pointer(const PointerStep& step)
{
    // The button state changes before the call: a down is sent with the left button held, an up
    // with none, and a move with whatever the last of them left.
    if (step.action == PointerStep::down)
        held = gmpi::MP_POINTER_LEFT;
    else if (step.action == PointerStep::up)
        held = 0;
    // The step's action is the index, so this order must match the numbering of PointerStep's
    // actions.
    static const PointerAction actions[] = {PointerAction::Down, PointerAction::Move, PointerAction::Up};
    workbench.pointer(actions[step.action], held, step.x, step.y);
    settled();
}
} // namespace module_host
