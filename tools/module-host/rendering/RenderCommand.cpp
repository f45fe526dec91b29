/*
 * Runs the render command from its arguments to the exit status. The arguments are parsed first,
 * then a DrawingSession creates the object, the steps run on it, and it draws once through a
 * checking context that passes its calls to the backend chosen at build time. The picture is
 * written and the sent values are printed only after drawing and closing the session have
 * succeeded. Failures travel as exceptions up to runRenderCommand, which turns them into a message
 * and a status.
 */
#include "RenderCommand.h"

#include <iostream>
#include <optional>

#include "DrawingCommandLine.h"
#include "DrawingSession.h"
#include "SentValueText.h"
#include "driving/StepRunner.h"
#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Trace.h>
#include "DescribedPins.h"
#include <mpsdk/render/CheckedDrawingContext.h>
#if defined(MPSDK_RENDER_WITH_CAIRO)
#include "render/CairoBackend.h"
#elif defined(MPSDK_RENDER_WITH_GDIPLUS)
#include "render/GdiPlusBackend.h"
#include "rendering/PngFile.h"
#endif

namespace module_host::render
{
namespace
{
// Printed both with --help and after wrong arguments; the options here and in help have to agree
// with what DrawingCommandLine::parse accepts.
constexpr const char* usage =
    "Usage: module-host render MODULE --class ID [--subtype N] --size WxH [--script FILE] [STEP...] -o FILE.png "
    "[--trace]";

constexpr const char* help =
    "Create a composited drawing object of the module, place it at WxH pixels, run\n"
    "the steps on it, have it draw, and write the picture as PNG.\n"
    "\n"
    "Steps, run in order (those of --script FILE first, one a line):\n"
    "  send PIN int|bool|text VALUE    deliver a value to the pin, then announce it\n"
    "  update PIN                      announce an update of the pin, no value\n"
    "  expect PIN int|bool|text VALUE  fail unless the last value the object sent on\n"
    "                                  the pin is this one\n"
    "  print PIN                       print the last value the object sent on the pin\n"
    "  pointer down|move|up X Y        the pointer at (X, Y) of the object; the left\n"
    "                                  button is held from down to up\n"
    "\n"
    "Options:\n"
    "      --class ID     the class to create (required)\n"
    "      --subtype N    its sub-type in the factory (default 2)\n"
    "      --size WxH     the object's size in pixels, each side 1 to 16384\n"
    "      --script FILE  run the steps in FILE first (# comments, empty lines)\n"
    "  -o, --output FILE  the PNG file to write\n"
    "      --trace        show each call and each host request on standard error\n"
    "\n"
    "Each value the object sends is printed on standard output (\"pin 0 int 42\").\n"
    "Calls the drawing context refused are listed on standard error.\n"
    "Exit status: 0 on success, 1 when the run failed, 2 on wrong arguments.\n";

// Marked maybe_unused because a build without a renderer has no call to it.
[[maybe_unused]] void reportRefusals(const mpsdk_render::CheckedDrawingContext& context)
{
    // Keeps an object that repeats a refused call from flooding the output. With 25 refusals, 20
    // are listed and the line below reports 5 more.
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

#if defined(MPSDK_RENDER_WITH_CAIRO) || defined(MPSDK_RENDER_WITH_GDIPLUS)
#if defined(MPSDK_RENDER_WITH_CAIRO)
using PictureBackend = mpsdk_render::CairoBackend;
// Both backends offer this same function, so render needs no conditional code of its own.
void writePicture(PictureBackend& picture, const std::string& path)
{
    picture.writePng(path);
}
#else
using PictureBackend = mpsdk_render::GdiPlusBackend;
void writePicture(PictureBackend& picture, const std::string& path)
{
    writeRgbaPng(path, picture.width(), picture.height(), picture.pixels());
}
#endif

int render(const DrawingCommandLine& options)
{
    // Creates and attaches the object, and must outlive all that follows: session and object are
    // references into it. The picture and the context are declared later and so are destroyed
    // before it.
    DrawingSession run(options);
    ModuleSession& session = run.session;
    GuiObject& object = session.object();
    // Checked before placing the object or running a step, so an object that cannot be rendered
    // gets none of them. The message tells a windowed object, which show can handle, from one that
    // does not draw this way.
    if (object.drawing() != GuiObject::Drawing::Composited)
        throw HostError(object.drawing() == GuiObject::Drawing::Windowed
                            ? "the object opens a window of its own (IMpGraphicsWinGdi): module-host show shows "
                              "it, on Windows"
                            : "the object is no composited drawing object: it answers no ISeGraphicsComposited");
    // size and picture are dereferenced without a test, so the parsed command line must hold both
    // by now.
    object.place(*options.size);
    ObjectSteps target(object);
    // All steps are done before the one draw below, so the picture shows the state after the last
    // step. The output of print steps comes before the list of sent values.
    runSteps(run.steps, target, run.pins, run.trace, std::cout);

    PictureBackend picture(options.size->width, options.size->height);
    mpsdk_render::CheckedDrawingContext context(picture);
    // The object's drawing must stay between beginDraw and endDraw; what it left pushed is
    // reported after that.
    context.beginDraw();
    const int32_t drawn = object.draw(context.forModule());
    context.endDraw();
    // Comes before the result is judged, so the refused calls are listed for a failed draw too,
    // where they may explain it.
    reportRefusals(context);
    if (drawn != gmpi::MpResultOk)
        throw HostError("the object failed to draw: draw answered " + resultText(drawn) +
                        session.calls().moduleSays());
    // Finished before the file is written: if this throws, no picture is left behind that looks
    // like a success.
    session.finish();
    writePicture(picture, *options.picture);
    // Without a description the null pointer makes sentValueText go by the number of bytes.
    for (const PinRecorder::Sent& value : run.pins.inOrder())
        std::cout << sentValueText(value, run.described ? &*run.described : nullptr) << '\n';
    return 0;
}
#else
int render(const DrawingCommandLine& options)
{
    (void)options;
    // Ends like other failures of a run: runRenderCommand prints the message and answers 1.
    throw HostError("render: this build of module-host has no renderer (it draws with Cairo on Linux and GDI+ on "
                    "Windows)");
}
#endif
} // namespace

bool isRenderCommand(const std::vector<std::string>& arguments)
{
    return isDrawingCommand(arguments, "render");
}

int runRenderCommand(const std::vector<std::string>& arguments)
{
    // Declared outside the try, as it is needed after parsing; wrong arguments answer 2 and
    // failures of the run 1.
    DrawingCommandLine options;
    try
    {
        options = DrawingCommandLine::parse(arguments, "render");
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
        // A HostError is printed as it stands; the handler below puts the command's name before
        // other exceptions, whose texts may say little on their own.
        std::cerr << "module-host: " << error.what() << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << "module-host: render: " << error.what() << '\n';
    }
    return 1;
}
} // namespace module_host::render
