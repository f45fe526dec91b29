#pragma once

// Runs the steps of drive, render and show (DriveSteps.h) on an object, the
// same way for each command: send records the kind sent and delivers the
// value, update announces the pin alone, print writes the last value the
// module sent on the pin, expect compares it, pointer moves the pointer.
// The object is the host kit's GuiObject, of any kind; show's windowed
// object takes the pointer as window messages instead.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "HostKit.h"
#include "rendering/DriveSteps.h"
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/Trace.h>

namespace module_host
{
// What the steps act on: the object's pins and, for render and show, its
// pointer.
class StepTarget
{
public:
    virtual ~StepTarget() = default;
    // The value for the pin, then its update; throws HostError when refused.
    virtual void deliver(int32_t pin, const std::string& rawValue) = 0;
    // The update of the pin alone.
    virtual void update(int32_t pin) = 0;
    virtual void pointer(const PointerStep& step) = 0;
};

// The steps on a GUI object of either generation: values through its pins,
// the pointer to a composited object with the left button held from a down
// to its up. A pointer step on an object that is not composited throws
// HostError.
class ObjectSteps final : public StepTarget
{
public:
    explicit ObjectSteps(GuiObject& driven) : object(driven) {}
    void deliver(int32_t pin, const std::string& rawValue) override { object.deliver(pin, rawValue); }
    void update(int32_t pin) override { object.update(pin); }
    void pointer(const PointerStep& step) override;

private:
    GuiObject& object;
    int32_t held = 0;
};

// The pin kind named on the command line: "int", "bool" or "text".
std::optional<PinKind> kindNamed(const std::string& name);

// The steps of the --script file, if any, followed by those of the command
// line. Throws HostError when the file cannot be read.
std::vector<DriveStep> withScriptSteps(const std::optional<std::string>& script, std::vector<DriveStep> steps);

// Runs the steps in order, each traced first. pins holds what the module
// sent; print writes on out; an expect that is not met throws HostError
// naming the pin, the value expected and the last value sent.
void runSteps(const std::vector<DriveStep>& steps, StepTarget& target, PinRecorder& pins, Trace& trace,
              std::ostream& out);
} // namespace module_host
