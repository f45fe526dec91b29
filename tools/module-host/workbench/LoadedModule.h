#pragma once

// One load of the module in the workbench: the library, its factory, the
// host kit's host object (which tells the workbench of values and redraws)
// and one object of the class, of either generation (the host kit's
// GuiObject), every call through one gate that writes it on
// the trace, with what the module says of a failure it contained. A
// composited drawing object draws; any other object shows its pins only.
// Ending it gives every reference back, says in the trace what the module
// kept, and unloads the library last.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostKit.h"
#include <mpsdk/interfaces/Geometry.h>
#include <mpsdk/host/CallHook.h>
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/HostObject.h>
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/host/ResourceFolder.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/interfaces/DrawingContext.h>

namespace module_host
{
class LoadedModule
{
public:
    // Loads the library at path and creates the class; the host is not
    // attached yet (start). Throws HostError at the first step that fails,
    // with nothing left loaded.
    LoadedModule(const std::string& path, const std::u16string& classId, int32_t subType, HostObject::Listener& events,
                 DialogAnswers& dialogs, const ResourceFolder& resources, Trace& trace);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // attachHost; throws HostError when the object refuses the host.
    void start();

    bool draws() const { return composited; }
    // "second-generation object" or "composited drawing object" or
    // "first-generation object, no drawing".
    const char* kindOfObject() const;
    HostObject& hostObject() { return host; }

    // receivePinValue and onPinUpdate; throws HostError on a refusal.
    void deliver(int32_t pin, std::string_view rawValue);
    void update(int32_t pin);

    // A drawing object's size for the suggestion, and its rectangle at size;
    // throws HostError when it refuses either. Answers the size it asked for.
    MpSize place(MpSize size);
    // A pointer event; answers what the object answered.
    int32_t pointer(PointerAction action, int32_t flags, float x, float y);
    int32_t draw(gmpi::IMpDrawingContext* context);

    // What the module tells of its registration, once: its problems, one
    // line each. (A failure it contains is traced by the gate, in the call it
    // happened in.)
    std::vector<std::string> registrationMessages();

private:
    Trace& trace;
    TracedCalls traced;
    CallGate gate;
    ModuleLibrary library;
    ModuleFactory factory;
    ModuleDiagnosticsReader diagnostics;
    HostObject host;
    std::optional<GuiObject> object;
    bool composited = false;
    bool problemsRead = false;
};
} // namespace module_host
