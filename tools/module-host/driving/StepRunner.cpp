/*
 * Carries out parsed steps against a StepTarget and reads the module's replies back from a
 * PinRecorder. Sending and pointing go to the target; print and expect look only at the recorder,
 * so they see what the module has sent up to that step. A step that fails throws and the rest are
 * not run.
 */
#include "driving/StepRunner.h"

#include <fstream>
#include <sstream>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/Utf8Paths.h>
#include "OptionValues.h"

namespace module_host
{
namespace
{
std::string readScript(const std::string& path)
{
    // Binary mode leaves the line endings as they are in the file for scriptSteps to handle.
    std::ifstream file(pathFromUtf8(path), std::ios::binary);
    std::ostringstream content;
    if (!file || !(content << file.rdbuf()))
        throw HostError("cannot read the script '" + path + "'");
    return content.str();
}

// A raw value as print shows it: in the pin's kind when one is known, else
// as bytes.
std::string shown(const PinRecorder& pins, int32_t pin, const std::string& raw)
{
    const auto kind = pins.kindOf(pin);
    return kind ? std::string(kindName(*kind)) + " " + readableValue(*kind, raw) : byteListing(raw);
}

void check(const ExpectStep& expect, const PinRecorder& pins)
{
    const auto last = pins.lastValue(expect.pin);
    // Raw bytes are compared, so the match is exact and the kind serves only the message. A pin on
    // which nothing was sent never matches.
    if (last && *last == expect.rawValue)
        return;
    // Dereferenced unchecked: a step's kind must already be one of the three words kindNamed
    // accepts.
    const PinKind kind = *kindNamed(expect.kind);
    throw HostError("expect: pin " + std::to_string(expect.pin) + ": expected " + expect.kind + " " +
                    readableValue(kind, expect.rawValue) + ", the module last sent " +
                    (last ? std::string(kindName(kind)) + " " + readableValue(kind, *last)
                          : std::string("nothing on this pin")));
}
} // namespace

std::optional<PinKind> kindNamed(const std::string& name)
{
    if (name == "int")
        return PinKind::Int;
    if (name == "bool")
        return PinKind::Bool;
    if (name == "text")
        return PinKind::Text;
    return std::nullopt;
}

std::vector<DriveStep> withScriptSteps(const std::optional<std::string>& script, std::vector<DriveStep> steps)
{
    if (!script)
        return steps;
    // The path is passed along with the text as a second argument.
    std::vector<DriveStep> all = scriptSteps(readScript(*script), *script);
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

void ObjectSteps::pointer(const PointerStep& step)
{
    // Indexed by step.action, so the order here must follow the numbering of the PointerStep
    // actions.
    static const PointerAction actions[] = {PointerAction::Down, PointerAction::Move, PointerAction::Up};
    // The button state is updated before the call: down, move, up reach the object with left, left
    // and 0. A move without an earlier down carries 0.
    if (step.action == PointerStep::down)
        held = gmpi::MP_POINTER_LEFT;
    else if (step.action == PointerStep::up)
        held = 0;
    object.pointer(actions[step.action], held, step.x, step.y);
}

void runSteps(const std::vector<DriveStep>& steps, StepTarget& target, PinRecorder& pins, Trace& trace,
              std::ostream& out)
{
    for (const DriveStep& step : steps)
    {
        // Traced before it runs, so the last step line in the trace names the step that failed.
        trace.line("step: " + stepText(step));
        // The chain ends in std::get for PointerStep, so a new kind of step without its own branch
        // would throw std::bad_variant_access there.
        if (const auto* send = std::get_if<SendStep>(&step))
        {
            // The kind is recorded before delivery because the module may answer on the same pin
            // while deliver is still running.
            pins.learnFromHost(send->pin, *kindNamed(send->kind));
            target.deliver(send->pin, send->rawValue);
        }
        else if (const auto* update = std::get_if<UpdateStep>(&step))
            target.update(update->pin);
        else if (const auto* print = std::get_if<PrintStep>(&step))
        {
            const auto last = pins.lastValue(print->pin);
            out << "pin " << print->pin << ' '
                << (last ? shown(pins, print->pin, *last) : std::string("nothing sent")) << '\n';
        }
        else if (const auto* expect = std::get_if<ExpectStep>(&step))
            check(*expect, pins);
        else
            target.pointer(std::get<PointerStep>(step));
    }
}
} // namespace module_host
