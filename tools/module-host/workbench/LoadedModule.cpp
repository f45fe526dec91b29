/*
 * Creates one GUI object from a module library and forwards pin values, pointer events and drawing
 * to it. The kind of drawing found at creation decides whether place, pointer and draw reach the
 * object or answer by themselves. Teardown releases the object first and traces what is still
 * referenced while the library is loaded.
 */
#include "workbench/LoadedModule.h"

#include <mpsdk/host/HostError.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/WindowedDrawing.h>

namespace module_host
{
// Members initialise in the header's declaration order, which matters here: library and factory
// take the address of gate, and diagnostics needs the factory's entry object.
LoadedModule::LoadedModule(const std::string& path, const std::u16string& classId, int32_t subType,
                           HostObject::Listener& events, DialogAnswers& dialogs, const ResourceFolder& resources,
                           Trace& callTrace)
    : trace(callTrace),
      traced(callTrace),
      gate(&traced),
      library(path, &gate),
      factory(library.factoryEntry(), &gate),
      diagnostics(factory.entryObject()),
      host(events, dialogs, resources, callTrace)
{
    gate.watch(&diagnostics);
    object.emplace(factory.create(classId.c_str(), subType, host.asUnknown()), &gate);
    switch (object->drawing())
    {
    case GuiObject::Drawing::Composited:
        composited = true;
        break;
    case GuiObject::Drawing::Windowed:
        // A throwing constructor never runs the destructor, so the object is released here; the
        // members then unwind in reverse order.
        object.reset();
        throw HostError("show: the object draws in a child window of its own (IMpGraphicsWinGdi), which the "
                        "workbench does not show; on Windows, module-host show does");
    case GuiObject::Drawing::None:
        break;
    }
}

LoadedModule::~LoadedModule()
{
    // The count must be read before reset, which ends the wrapper that supplies it.
    const int32_t remaining = object ? object->releaseAll() : 0;
    object.reset();
    if (remaining != 0)
        trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                   " references after the host gave back its own");
    // Asked only after the object's release, so dialogs given back during it are not reported as
    // leaks.
    for (const std::string& leak : host.dialogs().unreleased())
        trace.line("host: leak: " + leak);
    // Dialogs the module still holds open are let go without a word: their
    // callbacks may have ended with the object.
    for (const auto& dialog : host.dialogs().all())
        dialog->abandon();
    // diagnostics is destroyed before gate, so the gate must drop its pointer first.
    gate.watch(nullptr);
}

const char* LoadedModule::kindOfObject() const
{
    if (object->generation() == GuiObject::Generation::Second)
        return "a second-generation object";
    return composited ? "a composited drawing object" : "a first-generation object that does not draw";
}

void LoadedModule::start()
{
    object->attach(host.asUnknown());
}

void LoadedModule::deliver(int32_t pin, std::string_view rawValue)
{
    object->deliver(pin, rawValue);
}

void LoadedModule::update(int32_t pin)
{
    object->update(pin);
}

MpSize LoadedModule::place(MpSize size)
{
    return composited ? object->place(size) : size;
}

int32_t LoadedModule::pointer(PointerAction action, int32_t flags, float x, float y)
{
    return composited ? object->pointer(action, flags, x, y) : gmpi::MpResultUnsupported;
}

int32_t LoadedModule::draw(gmpi::IMpDrawingContext* context)
{
    // Nothing to draw counts as success, whereas pointer answers unsupported.
    return composited ? object->draw(context) : gmpi::MpResultOk;
}

std::vector<std::string> LoadedModule::registrationMessages()
{
    std::vector<std::string> messages;
    // While diagnostics are unavailable problemsRead stays false, so a later call tries again.
    if (problemsRead || !diagnostics.available())
        return messages;
    problemsRead = true;
    for (const std::string& problem : diagnostics.registrationProblems())
        messages.push_back("module: registration problem: " + problem);
    return messages;
}
} // namespace module_host
