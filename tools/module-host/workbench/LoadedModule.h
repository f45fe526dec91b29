#pragma once

// One load of the module in the workbench: the library, its factory, the
// workbench's host object and one object of the class, of either generation.
// A first-generation object that answers the composited drawing interfaces
// draws; any other object shows its pins only. Ending it gives every
// reference back, says in the trace what the module kept, and unloads the
// library last.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostKit.h"
#include "workbench/WorkbenchHost.h"
#include <mpsdk/gfx/MpGeometry.h>
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/interfaces/DrawingContext.h>
#include "rendering/CompositedObject.h"

namespace module_host
{
class LoadedModule
{
public:
    // Loads the library at path and creates the class; the host is not
    // attached yet (start). Throws HostError at the first step that fails,
    // with nothing left loaded.
    LoadedModule(const std::string& path, const std::u16string& classId, int32_t subType, HostEvents& events,
                 DialogAnswers& dialogs, const ResourceFolder& resources, Trace& trace);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // attachHost; throws HostError when the object refuses the host.
    void start();

    bool draws() const { return drawing != nullptr; }
    // "second-generation object" or "composited drawing object" or
    // "first-generation object, no drawing".
    const char* kindOfObject() const;
    WorkbenchHost& hostObject() { return host; }

    // receivePinValue and onPinUpdate; throws HostError on a refusal.
    void deliver(int32_t pin, std::string_view rawValue);
    void update(int32_t pin);

    // A drawing object's size for the suggestion, and its rectangle at size;
    // throws HostError when it refuses either. Answers the size it asked for.
    MpSize place(MpSize size);
    // A pointer event (0 down, 1 move, 2 up); answers what the object answered.
    int32_t pointer(int action, int32_t flags, float x, float y);
    int32_t draw(IMpDrawingContext* context);

    // What the module told of its own mistakes since the last call: its
    // registration problems (at the first call) and each new contained
    // failure, one line each.
    std::vector<std::string> newMessages();

private:
    Trace& trace;
    ModuleLibrary library;
    ModuleFactory factory;
    ModuleDiagnosticsReader diagnostics;
    WorkbenchHost host;
    std::optional<GuiObject> secondGeneration;
    std::unique_ptr<FirstGenerationObject> firstGeneration;
    CompositedObject* drawing = nullptr;
    bool problemsRead = false;
    int32_t failuresRead = 0;
};
} // namespace module_host
