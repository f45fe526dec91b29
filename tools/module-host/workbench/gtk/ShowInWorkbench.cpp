// module-host show on a desktop with GTK 3: the workbench's window.
//
// The module is loaded (a private copy with --watch), the class created and
// shown; the steps run once the window is open; with --screenshot the whole
// window is written as PNG after them, and the window closes unless --watch
// keeps it open, rewriting the screenshot after each new build that runs. Otherwise it
// stays until it is closed (or the process hears SIGINT or SIGTERM).

#include "rendering/ShowOnScreen.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "HostKit.h"
#include "driving/StepRunner.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Utf8Paths.h>
#include "DescribedPins.h"
#include "workbench/LineStream.h"
#include "workbench/Workbench.h"
#include "workbench/gtk/DesktopFileDialogs.h"
#include "workbench/gtk/WorkbenchWindow.h"

namespace module_host
{
namespace
{
// What runs once the window is open, and what the run came to.
struct Run
{
    Workbench& workbench;
    WorkbenchWindow& window;
    const DrawingCommandLine& line;
    const std::vector<DriveStep>& steps;
    Trace& trace;
    std::ostream& out;
    std::optional<std::string> failure;
    std::string screenshotSummary;

    void takeScreenshot()
    {
        screenshotSummary = window.screenshot(*line.picture);
        trace.line("host: screenshot " + *line.picture + ": " + screenshotSummary);
    }

    void start()
    {
        try
        {
            WorkbenchTarget target(workbench, [this] { window.settle(); });
            runSteps(steps, target, workbench.recorder(), trace, out);
            out << std::flush;
            if (line.picture)
                takeScreenshot();
        }
        catch (const std::exception& error)
        {
            failure = error.what();
        }
        if (failure || (line.picture && !line.watch))
            window.close();
    }

    void look()
    {
        if (!workbench.reloadIfChanged() || !line.picture || !window.open())
            return;
        try
        {
            takeScreenshot();
        }
        catch (const std::exception& error)
        {
            window.note(std::string("workbench: ") + error.what());
        }
    }
};

std::string windowTitle(const DrawingCommandLine& line)
{
    return utf8FromUtf16(line.classId) + " — " + utf8FromPath(pathFromUtf8(line.module).filename()) +
           " — module-host show";
}
} // namespace

int showOnScreen(const DrawingCommandLine& line, std::ostream& out)
{
    const std::vector<DriveStep> steps = withScriptSteps(line.script, line.steps);
    // No accessibility bus is asked for: it only adds warnings where none runs.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr))
        throw HostError(std::string("show: cannot open a window: no display") +
                        (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")
                             ? " could be opened"
                             : " (neither DISPLAY nor WAYLAND_DISPLAY is set; on a machine without a desktop, run "
                               "it under xvfb-run)"));

    WorkbenchWindow* shown = nullptr;
    LineStream paneLines([&](const std::string& text) {
        if (line.trace)
            std::cerr << text << '\n' << std::flush;
        if (shown)
            shown->traceLine(text);
    });
    Trace trace(paneLines, true);
    DesktopFileDialogs dialogs(trace);
    for (const auto& [kind, file] : line.dialogAnswers)
        dialogs.answerNext(kind, fullPathOf(file));

    WorkbenchSettings settings;
    settings.module = line.module;
    settings.classId = line.classId;
    settings.subType = line.subType;
    settings.resources = line.resources;
    // The rows as the module describes the class, when it does (read from
    // the file before the workbench loads it).
    const std::optional<DescribedClass> described = describedClassOf(line.module, line.classId, line.subType);
    settings.pins = panelPins(line.classId, line.pins, described ? &*described : nullptr);
    settings.loadsCopies = line.watch;
    Workbench workbench(std::move(settings), dialogs, trace);
    workbench.load();

    WorkbenchWindow window(workbench, line.size, windowTitle(line));
    shown = &window;
    workbench.show(&window);
    dialogs.showFor(workbench, window.window());
    window.traceLine("workbench: " + line.module + ": " + workbench.loaded()->kindOfObject() +
                     (line.watch ? "; a new build is loaded when the file changes" : ""));

    Run run{workbench, window, line, steps, trace, out, std::nullopt, {}};
    g_signal_connect(window.window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         if (gtk_main_level() > 0)
                             gtk_main_quit();
                     }), nullptr);
    auto closeOnSignal = +[](gpointer data) -> gboolean {
        static_cast<WorkbenchWindow*>(data)->close();
        return G_SOURCE_CONTINUE; // removed with the other sources, below
    };
    const guint interrupted = g_unix_signal_add(SIGINT, closeOnSignal, &window);
    const guint terminated = g_unix_signal_add(SIGTERM, closeOnSignal, &window);
    guint looking = 0;
    if (line.watch)
        looking = g_timeout_add(250, +[](gpointer data) -> gboolean {
            static_cast<Run*>(data)->look();
            return G_SOURCE_CONTINUE;
        }, &run);

    window.present();
    trace.line("workbench: the window is open");
    run.start();
    if (window.open())
        gtk_main();

    if (looking)
        g_source_remove(looking);
    g_source_remove(interrupted);
    g_source_remove(terminated);
    workbench.show(nullptr);
    shown = nullptr;
    if (run.failure)
        throw HostError(*run.failure);
    for (const PinRecorder::Sent& value : workbench.sentInOrder())
        out << (described ? sentValueText(value, &*described) : sentValueText(workbench.recorder(), value)) << '\n';
    if (line.picture && !run.screenshotSummary.empty())
        out << "screenshot " << *line.picture << ": " << run.screenshotSummary << '\n';
    return 0;
}
} // namespace module_host
