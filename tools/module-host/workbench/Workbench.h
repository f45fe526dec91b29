#pragma once

// What the workbench does with the module, apart from any window: it loads
// the module and creates the class, carries the user's and the script's pin
// values and pointer to the object, keeps the values of the pins, and
// reloads a new build of the module with those values. A window (the
// WorkbenchView) shows what happens; without one, everything still runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostKit.h"
#include "driving/StepRunner.h"
#include "rendering/SentValueText.h"
#include "workbench/LoadedModule.h"
#include "workbench/ModuleFileWatch.h"
#include "workbench/PanelPins.h"
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/ResourceFolder.h>
#include <mpsdk/host/Trace.h>

namespace module_host
{
struct WorkbenchSettings
{
    std::string module;
    std::u16string classId;
    int32_t subType = 2;
    std::optional<std::string> resources;
    std::vector<PanelPin> pins;
    // Load a private copy of the module, so a new build can replace the file
    // and be loaded beside the old one (--watch).
    bool loadsCopies = false;
};

class WorkbenchView
{
public:
    virtual ~WorkbenchView() = default;
    // The module sent a value on a pin.
    virtual void valueArrived(int32_t pin, std::string_view raw) = 0;
    // The host sent the object a value (a script's step, or the user).
    virtual void valueSet(int32_t pin, std::string_view raw) = 0;
    // The object asked to be drawn again.
    virtual void redraw() = 0;
    // Another object is in place (after a load): size, drawing and pins anew.
    virtual void objectReplaced() = 0;
    // A line for the person watching: a reload, a failure, what the module
    // told of its mistakes. Without a view these lines go to the trace.
    virtual void note(const std::string& line) = 0;
};

class Workbench final : public HostObject::Listener
{
public:
    // dialogs and trace must outlive the workbench.
    Workbench(WorkbenchSettings settings, DialogAnswers& dialogs, Trace& trace);
    ~Workbench() override;
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    void show(WorkbenchView* shownIn) { view = shownIn; }

    // The first load; throws HostError when it fails.
    void load();
    // Called at each look at the module file (--watch): reloads when it has
    // changed and settled. Answers whether a new build runs now.
    bool reloadIfChanged();
    // Releases and unloads the old build and runs the new one, the pins'
    // values sent again; a new build that fails to load or create the class
    // leaves the old one running and says why. Answers whether the new build
    // runs. Refused (false, a note) while a call into the module is under
    // way, as when it shows a dialog.
    bool reload();

    // What the user or a script does. set and update throw HostError when the
    // object refuses; pointer answers what the object answered.
    void set(int32_t pin, const std::string& raw);
    void update(int32_t pin);
    // A button: true, then false.
    void press(int32_t pin);
    int32_t pointer(PointerAction action, int32_t flags, float x, float y);
    // desiredSize and setBounds of a drawing object; answers the size it
    // asked for (size itself for an object that does not draw).
    MpSize place(MpSize size);
    // Draws into context; answers what the object answered.
    int32_t draw(gmpi::IMpDrawingContext* context);

    bool draws() const { return module && module->draws(); }
    bool captured() const { return module && module->hostObject().captured(); }
    void dropCapture();
    bool inModuleCall() const { return callDepth > 0; }
    LoadedModule* loaded() { return module.get(); }
    int loads() const { return generation; }

    const std::vector<PanelPin>& pins() const { return settings.pins; }
    PinRecorder& recorder() { return values; }
    // Every value the module sent, in order, across all its loads.
    const std::vector<PinRecorder::Sent>& sentInOrder() const { return values.inOrder(); }
    // The values sent again after a reload: the last one set or sent on each
    // pin the host may set.
    const std::map<int32_t, std::string>& keptValues() const { return kept; }

    // HostObject::Listener
    void pinWritten(int32_t pin, std::string_view bytes) override;
    void redrawAsked(const MpRect* rect) override;

private:
    struct Load
    {
        std::unique_ptr<ModuleCopy> copy;
        std::unique_ptr<LoadedModule> module;
    };
    Load loadBuild();
    void tell(const std::string& line);
    void readMessages();
    template <class Call> auto intoModule(Call&& call);

    WorkbenchSettings settings;
    DialogAnswers& dialogs;
    Trace& trace;
    ResourceFolder resources;
    PinRecorder values;
    std::optional<ModuleFileWatch> watch;
    WorkbenchView* view = nullptr;
    std::unique_ptr<ModuleCopy> copy;
    std::unique_ptr<LoadedModule> module;
    std::map<int32_t, std::string> kept;
    int generation = 0;
    int callDepth = 0;
};

// The object of the workbench as the steps act on it. The left button is
// held from a pointer down to its up; after each step, settle lets the window
// catch up (draw what the step changed).
class WorkbenchTarget final : public StepTarget
{
public:
    WorkbenchTarget(Workbench& bench, std::function<void()> settle) : workbench(bench), settled(std::move(settle)) {}
    void deliver(int32_t pin, const std::string& rawValue) override;
    void update(int32_t pin) override;
    void pointer(const PointerStep& step) override;

private:
    Workbench& workbench;
    std::function<void()> settled;
    int32_t held = 0;
};
} // namespace module_host
