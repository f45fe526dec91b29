/*
 * Puts a module's object in a desktop window, runs the command line's steps on it, then either
 * writes a PNG of it or waits until the window is closed. showOnScreen sets up the trace, the
 * dialogs and the session, then picks one of three ways by what the object reports: composited,
 * drawing nothing, or opening a window itself. Each way builds a frame with panel and trace pane,
 * runs the steps through a WindowedTarget, and lets its windows go before it finishes the session
 * and lists the values sent. One shared pointer leads the trace to the pane and is null while no
 * pane exists.
 */
#include "rendering/ShowOnScreen.h"

// Win32 first, through the framework's one include of it.
#include "HostWindow.h"
#include "CommonFileDialogs.h"
#include "CompositedWindow.h"
#include "PinPanelWindow.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/host/Utf8Paths.h>
#include <mpsdk/interfaces/Interfaces.h>
#include "TextFilePins.h"
#include "driving/StepRunner.h"
#include "rendering/DrawingSession.h"
#include "rendering/SentValueText.h"
#include "rendering/PngFile.h"
#include "workbench/LineStream.h"
#include "workbench/PanelPins.h"

namespace module_host
{
namespace
{
// The window's client area as 0x00RRGGBB pixels, read back from its DC.
std::vector<uint32_t> capture(HWND window, MpSize size)
{
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = -size.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so it is copied into the vector before DeleteObject.
    // At 32 bits a row needs no padding, so width times height values cover the picture exactly.
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (bitmap && bits)
    {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.width, size.height, source, 0, 0, SRCCOPY);
        // GDI may batch its calls; without the flush, the direct read through bits could come
        // before the copy has landed.
        GdiFlush();
        const auto* read = static_cast<const uint32_t*>(bits);
        pixels.assign(read, read + static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
        // BI_RGB gives the top byte no meaning. With it cleared, 0xFF102030 and 0x00102030 count
        // as the same colour in colourSummary.
        for (uint32_t& pixel : pixels)
            pixel &= 0x00FFFFFFu;
        // A bitmap still selected into a DC cannot be deleted, so the previous one goes back
        // first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, source);
    // Still empty when the bitmap could not be made; both DCs have been given back by this point.
    if (pixels.empty())
        throw HostError("show: the screenshot could not be taken");
    return pixels;
}

// The shown object as the steps act on it: pin values through its
// interface, the pointer as left-button messages to its window (the child
// window a windowed object opened, or the composited object's); the messages
// each step causes are handled before the next.
class WindowedTarget final : public StepTarget
{
public:
    WindowedTarget(GuiObject& shown, HWND window) : object(shown), child(window) {}
    void deliver(int32_t pin, const std::string& rawValue) override
    {
        object.deliver(pin, rawValue);
        pumpMessages();
    }
    void update(int32_t pin) override
    {
        object.update(pin);
        pumpMessages();
    }
    void pointer(const PointerStep& step) override
    {
        // step.action is the index here, so the order must stay press, move, release: action 1
        // sends a move. The casts drop any fraction of the coordinates, as 12.7 becomes 12.
        static const LeftButton actions[] = {LeftButton::Down, LeftButton::Move, LeftButton::Up};
        sendLeftButton(child, actions[step.action], static_cast<int32_t>(step.x), static_cast<int32_t>(step.y));
        pumpMessages();
    }

private:
    // Neither member is owned: the object and the window must both outlive the target, which is
    // why each show function makes it after them, inside the windows' block.
    GuiObject& object;
    HWND child;
};

std::string colourSummary(const std::vector<uint32_t>& pixels)
{
    // The set keeps each distinct value once, so a picture of one flat fill reads "1 colour" and
    // one with a second shade "2 colours".
    std::set<uint32_t> colours(pixels.begin(), pixels.end());
    return std::to_string(colours.size()) + (colours.size() == 1 ? " colour" : " colours");
}

// A value the object sent, as the list at the end shows it: by the pin the
// module describes, else by the kind of its row.
std::string listed(const DrawingSession& run, const PinRecorder::Sent& value)
{
    return run.described ? sentValueText(value, &*run.described) : sentValueText(run.pins, value);
}

// Where the window's client area lies on the screen, for the trace (and for
// whatever points at the window from outside, as a test's synthetic mouse).
void traceWhere(HWND frame, Trace& trace)
{
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    RECT client{};
    GetClientRect(frame, &client);
    trace.line("host: the window's client area is at " + std::to_string(origin.x) + "," + std::to_string(origin.y) +
               " on the screen, " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
}

// Handles the window's messages until it is closed.
void runUntilClosed()
{
    MSG message;
    // GetMessageW answers 0 for WM_QUIT and -1 for an error, and the comparison ends the loop on
    // both. The null window handle takes messages for every window of the thread, the panel and
    // pane included.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Beside the object, the panel of its pins; below both, the trace pane.
struct Surroundings
{
    static constexpr int paneHeight = 150;
    MpSize object;
    int panelHeight;

    // The taller of object and panel sets the upper part. An object of 200x100 beside a panel 240
    // high gives a frame 240 + 150 = 390 high and 200 plus the panel's width wide.
    MpSize frame() const
    {
        return MpSize{object.width + PinPanelWindow::width,
                      std::max(object.height, panelHeight) + paneHeight};
    }
};

// What a show window holds besides the object: the panel and the pane, made
// in the frame.
struct ShowTools
{
    // The panel starts at the object's right edge, the pane at the frame's height less paneHeight:
    // y 240 in a frame 390 high. The slot is the caller's own pointer, held by reference so that
    // both constructor and destructor can change it.
    ShowTools(HWND frame, const Surroundings& layout, const std::vector<PanelPin>& pins, DrawingSession& run,
              TracePane*& paneSlot)
        : panel(frame, layout.object.width, 0, pins, run.session.object(), run.pins, run.trace),
          pane(frame, 0, layout.frame().height - Surroundings::paneHeight, layout.frame().width,
               Surroundings::paneHeight),
          slot(paneSlot)
    {
        // Set in the body, when the pane is fully built, since trace lines may arrive through the
        // slot from here on.
        slot = &pane;
    }
    // The trace stops reaching the pane before it goes, however the show ends.
    ~ShowTools() { slot = nullptr; }
    // A copy would clear the shared slot when it went, while the first pane was still in use.
    ShowTools(const ShowTools&) = delete;
    ShowTools& operator=(const ShowTools&) = delete;

    PinPanelWindow panel;
    TracePane pane;
    TracePane*& slot;
};

// A composited object drawn with GDI+ in a window of the host's own.
int showComposited(const DrawingCommandLine& line, DrawingSession& run, CommonFileDialogs& dialogs,
                   const std::vector<PanelPin>& pins, TracePane*& paneSlot, std::ostream& out)
{
    ModuleSession& session = run.session;
    GuiObject& object = session.object();
    // Without --size the object is offered 200x200 and its answer decides; with --size the answer
    // is ignored and the given size stands.
    const MpSize wanted = object.place(line.size ? *line.size : MpSize{200, 200});
    const MpSize size = line.size ? *line.size : wanted;
    if (size.width < 1 || size.height < 1)
        throw HostError("show: the object asked for " + std::to_string(size.width) + "x" +
                        std::to_string(size.height) + " pixels; give --size");
    // The first call placed the object at the suggested 200x200, so it is placed again at the size
    // it asked for.
    if (!line.size)
        object.place(size);

    std::string summary;
    {
        const Surroundings layout{size, PinPanelWindow::heightFor(pins)};
        // The order of these locals matters: they go in reverse, so the panel and pane are
        // destroyed first, then the surface, and the frame that contains them last.
        HostFrame frame(layout.frame(), L"module-host show");
        dialogs.showFor(session.hostObject().dialogs(), frame.handle);
        CompositedWindow surface(frame.handle, size, object, session.hostObject());
        ShowTools tools(frame.handle, layout, pins, run, paneSlot);
        // A run that only takes a picture shows its window without activating it, so the user's
        // current window keeps the focus.
        ShowWindow(frame.handle, line.picture ? SW_SHOWNOACTIVATE : SW_SHOW);
        UpdateWindow(frame.handle);
        traceWhere(frame.handle, run.trace);
        WindowedTarget target(object, surface.handle());
        runSteps(run.steps, target, run.pins, run.trace, out);
        tools.panel.showArrived();
        if (line.picture)
        {
            // Waiting messages may change the object or ask for a repaint, so they are handled
            // first; UpdateWindow then paints what is still invalid, and only after that are the
            // pixels read.
            pumpMessages();
            surface.repaintIfAsked();
            UpdateWindow(surface.handle());
            const std::vector<uint32_t> pixels = capture(surface.handle(), size);
            writeRgbPng(*line.picture, size.width, size.height, pixels);
            summary = "screenshot " + *line.picture + ": " + std::to_string(size.width) + "x" +
                      std::to_string(size.height) + " pixels, " + colourSummary(pixels);
        }
        else
            runUntilClosed();
        // Read while the surface still exists, and sent to standard error so that the listing in
        // out stays free of it.
        if (!surface.lastDrawNote().empty())
            std::cerr << "module-host: show: " << surface.lastDrawNote() << '\n';
    }
    // The block above has closed the windows by now. The values are listed after finish, so that
    // anything recorded up to its end is in the list.
    session.finish();
    for (const PinRecorder::Sent& value : run.pins.inOrder())
        out << listed(run, value) << '\n';
    if (!summary.empty())
        out << summary << '\n';
    return 0;
}

// An object that draws nothing: its window is empty, the steps act on its
// pins, and its dialogs open over the window.
int showPlain(const DrawingCommandLine& line, DrawingSession& run, CommonFileDialogs& dialogs,
              const std::vector<PanelPin>& pins, TracePane*& paneSlot, std::ostream& out)
{
    ModuleSession& session = run.session;
    // With an object of 0x0 the panel begins at the left edge, and the frame is as wide as the
    // panel and as high as the panel plus the pane.
    const Surroundings layout{MpSize{0, 0}, PinPanelWindow::heightFor(pins)};
    const MpSize size = layout.frame();
    std::string summary;
    {
        HostFrame frame(size, L"module-host show");
        dialogs.showFor(session.hostObject().dialogs(), frame.handle);
        ShowTools tools(frame.handle, layout, pins, run, paneSlot);
        ShowWindow(frame.handle, line.picture ? SW_SHOWNOACTIVATE : SW_SHOW);
        UpdateWindow(frame.handle);
        traceWhere(frame.handle, run.trace);
        // There is no window of the object's, so pointer steps go to the frame itself.
        WindowedTarget target(session.object(), frame.handle);
        runSteps(run.steps, target, run.pins, run.trace, out);
        tools.panel.showArrived();
        if (line.picture)
        {
            pumpMessages();
            const std::vector<uint32_t> pixels = capture(frame.handle, size);
            writeRgbPng(*line.picture, size.width, size.height, pixels);
            summary = "screenshot " + *line.picture + ": " + std::to_string(size.width) + "x" +
                      std::to_string(size.height) + " pixels, " + colourSummary(pixels);
        }
        else
            runUntilClosed();
    }
    session.finish();
    for (const PinRecorder::Sent& value : run.pins.inOrder())
        out << listed(run, value) << '\n';
    if (!summary.empty())
        out << summary << '\n';
    return 0;
}
} // namespace

int showOnScreen(const DrawingCommandLine& line, std::ostream& out)
{
    // Refused before any session is made, so nothing of the module has run when these options are
    // given.
    if (line.watch || line.resources)
        throw HostError("show: --resources and --watch go with the workbench on Linux; this module-host does not "
                        "have them");
    // The trace goes to the window's pane, and to standard error with --trace.
    TracePane* pane = nullptr;
    // The lambda holds pane by reference, so it sees the pointer that ShowTools sets later. Lines
    // that come before the pane exists, or after it has gone, reach standard error with --trace
    // and are otherwise dropped.
    LineStream paneLines([&](const std::string& text) {
        if (line.trace)
            std::cerr << text << '\n' << std::flush;
        if (pane)
            pane->append(text);
    });
    Trace dialogTrace(paneLines, true);
    CommonFileDialogs dialogs(dialogTrace);
    // The answers are queued before the session is created, so they are ready for the first dialog
    // that asks.
    for (const auto& [kind, file] : line.dialogAnswers)
        dialogs.answerNext(kind, fullPathOf(file));
    // The session is handed the addresses of dialogs and paneLines; declared after both, it is
    // destroyed before them.
    DrawingSession run(line, &dialogs, &paneLines);
    const std::vector<PanelPin> pins =
        panelPins(line.classId, line.pins, run.described ? &*run.described : nullptr);
    for (const PanelPin& pin : pins)
        run.pins.declare(pin.index, pin.kind, pin.name);
    ModuleSession& session = run.session;
    Trace& trace = run.trace;
    GuiObject& object = session.object();
    if (object.drawing() == GuiObject::Drawing::Composited)
        return showComposited(line, run, dialogs, pins, pane, out);
    if (object.drawing() == GuiObject::Drawing::None)
        return showPlain(line, run, dialogs, pins, pane, out);
    // What remains is an object that opens its own window, and that needs this interface.
    IMpGraphicsWinGdi* const graphics = object.windowedGraphics();
    if (!graphics)
        throw HostError("the created object does not answer IMpGraphicsWinGdi (it opens no window of its own)");

    MpSize wanted;
    const MpSize suggested = line.size ? *line.size : MpSize{200, 200};
    const int32_t asked = graphics->desiredSize(suggested, &wanted);
    trace.line("call: desiredSize -> " + resultText(asked) + ", " + std::to_string(wanted.width) + "x" +
               std::to_string(wanted.height));
    // The answer code of desiredSize is only traced; the size itself decides. With --size 300x200
    // that size is used whatever the object wanted.
    const MpSize size = line.size ? *line.size : wanted;
    if (size.width < 1 || size.height < 1)
        throw HostError("show: the object asked for " + std::to_string(size.width) + "x" +
                        std::to_string(size.height) + " pixels; give --size");
    object.place(size);

    std::string summary;
    {
        const Surroundings layout{size, PinPanelWindow::heightFor(pins)};
        HostFrame frame(layout.frame(), L"module-host show");
        dialogs.showFor(session.hostObject().dialogs(), frame.handle);
        ShowTools tools(frame.handle, layout, pins, run, pane);
        HWND child = nullptr;
        // The object makes its window inside the frame, so the frame has to exist first, and the
        // panel and pane are already there to show what this call traces.
        const int32_t opened = session.calls().code(
            "createChildWindow(frame)", [&] { return graphics->createChildWindow(frame.handle, &child); });
        // Both are required: a success code without a handle leaves no window to send steps to or
        // to capture.
        if (opened != gmpi::MpResultOk || !child)
            throw HostError("show: the object opened no child window: createChildWindow answered " +
                            resultText(opened) + session.calls().moduleSays());
        ShowWindow(frame.handle, line.picture ? SW_SHOWNOACTIVATE : SW_SHOW);
        UpdateWindow(frame.handle);
        traceWhere(frame.handle, run.trace);
        WindowedTarget target(object, child);
        runSteps(run.steps, target, run.pins, trace, out);
        tools.panel.showArrived();

        if (line.picture)
        {
            // After the first paint: whatever is invalid is painted now.
            pumpMessages();
            UpdateWindow(child);
            const std::vector<uint32_t> pixels = capture(child, size);
            writeRgbPng(*line.picture, size.width, size.height, pixels);
            summary = "screenshot " + *line.picture + ": " + std::to_string(size.width) + "x" +
                      std::to_string(size.height) + " pixels, " + colourSummary(pixels);
        }
        else
            runUntilClosed();
        // Called while the frame still exists, so the object takes down its own window before the
        // frame's destruction would do it.
        session.calls().code("destroyChildWindow", [&] { return graphics->destroyChildWindow(); });
    }
    session.finish();
    for (const PinRecorder::Sent& value : run.pins.inOrder())
        out << listed(run, value) << '\n';
    if (!summary.empty())
        out << summary << '\n';
    return 0;
}
} // namespace module_host
