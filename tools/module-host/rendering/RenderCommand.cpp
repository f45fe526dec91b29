#include "RenderCommand.h"

#include <iostream>
#include <optional>

#include "CompositedHost.h"
#include "CompositedObject.h"
#include "DriveSteps.h"
#include "HostError.h"
#include "ModuleFactory.h"
#include "ModuleLibrary.h"
#include "OptionValues.h"
#include "ResultText.h"
#include "TextEncoding.h"
#include "Trace.h"
#include "render/CheckedDrawingContext.h"
#ifdef MPSDK_RENDER_WITH_CAIRO
#include "render/CairoBackend.h"
#endif

namespace module_host::render
{
namespace
{
constexpr const char* usage =
    "Usage: module-host render MODULE --class ID [--subtype N] --size WxH [STEP...] -o FILE.png [--trace]";

constexpr const char* help =
    "Create a composited drawing object of the module, place it at WxH pixels, run\n"
    "the steps on it, have it draw, and write the picture as PNG.\n"
    "\n"
    "Steps, run in order:\n"
    "  send PIN int|bool|text VALUE   deliver a value to the pin, then announce it\n"
    "  pointer down|move|up X Y       the pointer at (X, Y) of the object; the left\n"
    "                                 button is held from down to up\n"
    "\n"
    "Options:\n"
    "      --class ID     the class to create (required)\n"
    "      --subtype N    its sub-type in the factory (default 2)\n"
    "      --size WxH     the object's size in pixels, each side 1 to 16384\n"
    "  -o, --output FILE  the PNG file to write\n"
    "      --trace        show each call and each host request on standard error\n"
    "\n"
    "Each value the object sends is printed on standard output (\"pin 0 int 42\").\n"
    "Calls the drawing context refused are listed on standard error.\n"
    "Exit status: 0 on success, 1 when the run failed, 2 on wrong arguments.\n";

struct RenderOptions
{
    bool help = false;
    std::string module;
    std::u16string classId;
    int32_t subType = 2;
    MpSize size;
    std::string output;
    bool trace = false;
    std::vector<DriveStep> steps;
};

bool takesValue(const std::string& argument)
{
    return argument == "--class" || argument == "--subtype" || argument == "--size" || argument == "-o" ||
           argument == "--output";
}

MpSize sizeValue(const std::string& text)
{
    const size_t cross = text.find('x');
    if (cross != std::string::npos)
    {
        const auto width = integerInRange(text.substr(0, cross), 1, 16384);
        const auto height = integerInRange(text.substr(cross + 1), 1, 16384);
        if (width && height)
            return MpSize{static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
    }
    throw UsageError("--size needs WxH, each from 1 to 16384, not '" + text + "'");
}

RenderOptions parse(const std::vector<std::string>& arguments)
{
    RenderOptions options;
    bool commandSeen = false;
    bool sizeGiven = false;
    for (size_t i = 1; i < arguments.size();)
    {
        const std::string& argument = arguments[i];
        if (commandSeen && !options.module.empty() && startsStep(arguments, i))
        {
            options.steps.push_back(takeStep(arguments, i));
            continue;
        }
        if (argument == "-h" || argument == "--help")
            options.help = true;
        else if (argument == "--trace")
            options.trace = true;
        else if (auto id = optionValue(arguments, i, "--class"))
            options.classId = classIdentifier(*id);
        else if (auto subType = optionValue(arguments, i, "--subtype"))
        {
            const auto value = integerInRange(*subType, INT32_MIN, INT32_MAX);
            if (!value)
                throw UsageError("--subtype needs a 32-bit integer, not '" + *subType + "'");
            options.subType = static_cast<int32_t>(*value);
        }
        else if (auto size = optionValue(arguments, i, "--size"))
        {
            options.size = sizeValue(*size);
            sizeGiven = true;
        }
        else if (auto output = optionValue(arguments, i, "-o"))
            options.output = *output;
        else if (auto longOutput = optionValue(arguments, i, "--output"))
            options.output = *longOutput;
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError("render: unknown option '" + argument + "'");
        else if (!commandSeen)
            commandSeen = true; // "render"
        else if (options.module.empty())
            options.module = argument;
        else
            throw UsageError("render: unknown step '" + argument + "' (send or pointer)");
        ++i;
    }
    if (options.help)
        return options;
    if (options.module.empty())
        throw UsageError("render: missing MODULE");
    if (options.classId.empty())
        throw UsageError("render: missing --class");
    if (!sizeGiven)
        throw UsageError("render: missing --size");
    if (options.output.empty())
        throw UsageError("render: missing -o FILE.png");
    return options;
}

void runSteps(CompositedObject& object, const std::vector<DriveStep>& steps, Trace& trace)
{
    int32_t held = 0;
    for (const DriveStep& step : steps)
    {
        trace.line("step: " + stepText(step));
        if (const auto* send = std::get_if<SendStep>(&step))
        {
            object.deliver(send->pin, send->rawValue);
            continue;
        }
        const auto& pointer = std::get<PointerStep>(step);
        if (pointer.action == PointerStep::down)
            held = MP_POINTER_LEFT;
        else if (pointer.action == PointerStep::up)
            held = 0;
        object.pointer(pointer.action, held, pointer.x, pointer.y);
    }
}

void reportRefusals(const mpsdk_render::CheckedDrawingContext& context)
{
    constexpr size_t shown = 20;
    const auto& notes = context.refusals();
    for (size_t i = 0; i < notes.size() && i < shown; ++i)
        std::cerr << "module-host: render: the drawing context refused " << notes[i] << '\n';
    if (context.refusalCount() > shown)
        std::cerr << "module-host: render: ... and " << context.refusalCount() - shown << " more refused calls\n";
    if (context.pushesLeftAtEnd() > 0)
        std::cerr << "module-host: render: the object left " << context.pushesLeftAtEnd()
                  << " clips or translations pushed when draw returned\n";
}

int render(const RenderOptions& options)
{
#ifdef MPSDK_RENDER_WITH_CAIRO
    Trace trace(std::cerr, options.trace);
    CompositedHost host(trace);
    ModuleLibrary library(options.module);
    int32_t remaining = 0;
    {
        ModuleFactory factory(library.factoryEntry());
        CompositedObject object(factory.create(options.classId.c_str(), options.subType, host.asUnknown()), trace);
        object.attach(host.asUnknown());
        object.place(options.size);
        runSteps(object, options.steps, trace);

        mpsdk_render::CairoBackend picture(options.size.width, options.size.height);
        mpsdk_render::CheckedDrawingContext context(picture);
        context.beginDraw();
        const int32_t drawn = object.draw(context.forModule());
        context.endDraw();
        reportRefusals(context);
        if (drawn != gmpi::MpResultOk)
            throw HostError("the object failed to draw: draw answered " + resultText(drawn));
        remaining = object.releaseAll();
        picture.writePng(options.output);
    }
    for (const CompositedHost::SentValue& value : host.sentValues())
        std::cout << sentValueText(value) << '\n';
    if (remaining != 0)
        trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                   " references after the host gave back its own");
    return 0;
#else
    (void)options;
    throw HostError("render: this build of module-host has no renderer (it is built with Cairo on Linux only)");
#endif
}
} // namespace

bool isRenderCommand(const std::vector<std::string>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument[0] == '-')
        {
            if (takesValue(argument))
                ++i;
            continue;
        }
        return argument == "render";
    }
    return false;
}

int runRenderCommand(const std::vector<std::string>& arguments)
{
    RenderOptions options;
    try
    {
        options = parse(arguments);
    }
    catch (const UsageError& error)
    {
        std::cerr << "module-host: " << error.what() << '\n'
                  << usage << '\n'
                  << "Try 'module-host render --help' for more information.\n";
        return 2;
    }
    if (options.help)
    {
        std::cout << usage << "\n" << help;
        return 0;
    }
    try
    {
        return render(options);
    }
    catch (const HostError& error)
    {
        std::cerr << "module-host: " << error.what() << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << "module-host: render: " << error.what() << '\n';
    }
    return 1;
}
} // namespace module_host::render
