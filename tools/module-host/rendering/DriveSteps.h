#pragma once

// The steps a command runs on an object, as written on the command line or,
// one a line, in a script:
//
//   send PIN int VALUE          a 32-bit integer to the pin
//   send PIN bool true|false    a bool
//   send PIN text VALUE         UTF-8 text, sent as 16-bit units
//   update PIN                  announce an update of the pin, no value
//   expect PIN KIND VALUE       the last value the module sent on the pin
//   print PIN                   print the last value the module sent on it
//   pointer down|move|up X Y    the pointer at (X, Y), pixels of the object
//
// Each value is delivered with receivePinValue and announced with
// onPinUpdate. The left button is held from a down to its up. render and
// show take send and pointer; drive takes all but pointer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace module_host
{
struct SendStep
{
    int32_t pin = 0;
    std::string kind;     // "int", "bool" or "text"
    std::string rawValue; // the value as it travels to the pin
    std::string written;  // as the user wrote it
};

struct PointerStep
{
    enum Action
    {
        down,
        move,
        up,
    };
    Action action = move;
    float x = 0;
    float y = 0;
};

// A value compared with what the module sent (expect).
struct ExpectStep
{
    int32_t pin = 0;
    std::string kind;
    std::string rawValue;
    std::string written;
};

struct UpdateStep
{
    int32_t pin = 0;
};

struct PrintStep
{
    int32_t pin = 0;
};

using DriveStep = std::variant<SendStep, PointerStep, ExpectStep, UpdateStep, PrintStep>;

// The step's name as written: "send", "pointer", "expect", "update", "print".
const char* stepName(const DriveStep& step);

// The steps of a script: one step a line, empty lines and lines starting with
// # left out. A text value is the rest of its line. Throws UsageError naming
// the line that is wrong.
std::vector<DriveStep> scriptSteps(const std::string& script, const std::string& scriptName);

// Whether a step starts at arguments[at] (one of the step names).
bool startsStep(const std::vector<std::string>& arguments, size_t at);

// The step that starts at arguments[at], advancing at past it. Throws
// UsageError naming what is wrong (a missing part, an unknown kind or action,
// a value that is no 32-bit integer, bool, UTF-8 text or finite coordinate).
DriveStep takeStep(const std::vector<std::string>& arguments, size_t& at);

// The step as a trace line shows it: "send 0 int 42", "pointer down 10 20".
std::string stepText(const DriveStep& step);
} // namespace module_host
