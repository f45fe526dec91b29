/*
 * Shows a module's windowed drawing object in a real window and runs the command line's steps on
 * it. showOnScreen loads the library, creates the object with a WindowedHost, has it open a child
 * window inside a HostFrame, and sends the steps through a WindowedTarget. It then either saves a
 * screenshot or handles messages until the window is closed. Values the object sends are collected
 * by the host and printed at the end. Teardown order matters: the child window goes first, then
 * the object's references, then the library, and the host last.
 */
#include "rendering/ShowOnScreen.h"

// Win32 first, through the framework's one include of it.
#include "HostWindow.h"

#include <iostream>
#include <set>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleLibrary.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/interfaces/HostCallGuard.h>
#include <mpsdk/interfaces/Interfaces.h>
#include "driving/StepRunner.h"
#include "rendering/SentValues.h"
#include "rendering/FirstGenerationObject.h"
#include "rendering/PngFile.h"

namespace module_host
{
namespace
{
// The host object of a windowed drawing object: IMpUiHost for the values it
// sends, and the two window-host interfaces the windowed bases require.
class WindowedHost final : public IMpUiHost, public IMpWindowGfxHost, public IMpWindowGfxHost2
{
public:
    explicit WindowedHost(Trace& callTrace) : values(callTrace) {}

    gmpi::IMpUnknown* asUnknown() { return static_cast<IMpUiHost*>(this); }
    SentValues& sentValues() { return values; }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        // The result is cleared before the lookup, so a caller that ignores the Unsupported answer
        // finds null and not an old pointer.
        if (!returnInterface)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        // The class inherits IMpUnknown along several paths, so the cast names one of them. Asking
        // for the unknown interface then gives the same address as asUnknown.
        if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_UI_HOST)
            *returnInterface = static_cast<IMpUiHost*>(this);
        else if (iid == gmpi::MP_IID_WINDOW_GFX_HOST)
            *returnInterface = static_cast<IMpWindowGfxHost*>(this);
        else if (iid == gmpi::MP_IID_WINDOW_GFX_HOST2)
            *returnInterface = static_cast<IMpWindowGfxHost2*>(this);
        else
            return gmpi::MpResultUnsupported;
        addRef();
        return gmpi::MpResultOk;
    }
    int32_t MP_STDCALL addRef() noexcept override { return ++referenceCount; }
    // Reaching zero deletes nothing, because showOnScreen holds the host as a local variable and
    // its scope ends the host's life.
    int32_t MP_STDCALL release() noexcept override { return --referenceCount; }

    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept override
    {
        // This method is noexcept, so an exception leaving it would end the process; the write
        // therefore runs inside guardHostCall.
        return gmpi_sdk::guardHostCall([&] { return values.write(pinIndex, size, data); });
    }

private:
    int32_t referenceCount = 1;
    SentValues values;
};

// Adds the window interface to the first-generation object. The base is constructed first, which
// ask relies on, and the text passed along tells the user what a module without this interface
// lacks.
class WindowedObject : public FirstGenerationObject
{
public:
    WindowedObject(gmpi::IMpUnknown* created, Trace& trace)
        : FirstGenerationObject(created, trace),
          graphics(ask<IMpGraphicsWinGdi>("IMpGraphicsWinGdi (it opens no window of its own)"))
    {
    }

    IMpGraphicsWinGdi* const graphics;
};

// The window's client area as 0x00RRGGBB pixels, read back from its DC.
std::vector<uint32_t> capture(HWND window, MpSize size)
{
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    // A negative height makes the rows run from top to bottom. At 32 bits a row needs no padding,
    // so a 200x100 window is exactly 20000 consecutive pixels.
    info.bmiHeader.biHeight = -size.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (bitmap && bits)
    {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.width, size.height, source, 0, 0, SRCCOPY);
        // GDI may still hold the BitBlt in its batch, and the bits are read directly from memory
        // next.
        GdiFlush();
        const auto* read = static_cast<const uint32_t*>(bits);
        pixels.assign(read, read + static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
        // BI_RGB leaves the top byte undefined. Clearing it keeps equal colours equal when
        // colourSummary counts them.
        for (uint32_t& pixel : pixels)
            pixel &= 0x00FFFFFFu;
        // A bitmap cannot be deleted while it is selected into a device context, so the previous
        // one goes back first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, source);
    // The caller has checked that both sides are at least 1, so no pixels means that the bitmap
    // could not be made. The device contexts are already released when this throws.
    if (pixels.empty())
        throw HostError("show: the screenshot could not be taken");
    return pixels;
}

// The windowed object as the steps act on it: pin values through its
// interface, the pointer as left-button messages to its child window; the
// messages each step causes are handled before the next.
class WindowedTarget final : public StepTarget
{
public:
    WindowedTarget(WindowedObject& shown, HWND window) : object(shown), child(window) {}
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
        // The step's action is used directly as the index and must be 0, 1 or 2, for down, move
        // and up.
        static const LeftButton actions[] = {LeftButton::Down, LeftButton::Move, LeftButton::Up};
        sendLeftButton(child, actions[step.action], static_cast<int32_t>(step.x), static_cast<int32_t>(step.y));
        pumpMessages();
    }

private:
    WindowedObject& object;
    HWND child;
};

std::string colourSummary(const std::vector<uint32_t>& pixels)
{
    // The set keeps each value once: a window painted in one flat colour gives "1 colour", which
    // makes a blank screenshot easy to notice.
    std::set<uint32_t> colours(pixels.begin(), pixels.end());
    return std::to_string(colours.size()) + (colours.size() == 1 ? " colour" : " colours");
}
} // namespace

int showOnScreen(const DrawingCommandLine& line, std::ostream& out)
{
    // Refused before the module is loaded, so none of its code runs for a command line that cannot
    // be served.
    if (line.watch || !line.pins.empty() || !line.dialogAnswers.empty() || line.resources)
        throw HostError("show: --pin, --open, --save, --resources and --watch go with the workbench, which this "
                        "module-host does not have (it is built on Linux with GTK 3)");
    const std::vector<DriveStep> steps = withScriptSteps(line.script, line.steps, nullptr);
    Trace trace(std::cerr, line.trace);
    // Locals are destroyed in reverse order. The host is declared before the library so that it
    // outlives the module code that calls it, and the inner block ends the object and factory
    // while their code is still loaded.
    WindowedHost host(trace);
    ModuleLibrary library(line.module);
    std::string summary;
    int32_t remaining = 0;
    {
        ModuleFactory factory(library.factoryEntry());
        WindowedObject object(factory.create(line.classId.c_str(), line.subType, host.asUnknown()), trace);
        object.attach(host.asUnknown());

        MpSize wanted;
        // Without --size the object gets 200x200 as a suggestion and its own answer is used. With
        // --size it is still asked, but the given size wins over the answer.
        const MpSize suggested = line.size ? *line.size : MpSize{200, 200};
        const int32_t asked = object.graphics->desiredSize(suggested, &wanted);
        trace.line("call: desiredSize -> " + resultText(asked) + ", " + std::to_string(wanted.width) + "x" +
                   std::to_string(wanted.height));
        const MpSize size = line.size ? *line.size : wanted;
        if (size.width < 1 || size.height < 1)
            throw HostError("show: the object asked for " + std::to_string(size.width) + "x" +
                            std::to_string(size.height) + " pixels; give --size");
        MpRect bounds;
        bounds.bottom = size.height;
        bounds.right = size.width;
        object.graphics->setBounds(bounds);

        HostFrame frame(size, L"module-host show");
        HWND child = nullptr;
        const int32_t opened = object.graphics->createChildWindow(frame.handle, &child);
        // An Ok answer with a null window counts as failure too, since the pointer steps and the
        // screenshot need the handle.
        if (opened != gmpi::MpResultOk || !child)
            throw HostError("show: the object opened no child window: createChildWindow answered " +
                            resultText(opened));
        // For a screenshot the frame is shown without being activated, so it does not take the
        // keyboard focus from the user's current window.
        ShowWindow(frame.handle, line.picture ? SW_SHOWNOACTIVATE : SW_SHOW);
        UpdateWindow(frame.handle);
        WindowedTarget target(object, child);
        runSteps(steps, target, host.sentValues().perPin(), trace, out);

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
        {
            MSG message;
            // GetMessageW answers 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the
            // loop on both.
            while (GetMessageW(&message, nullptr, 0, 0) > 0)
            {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // The child window closes while the frame, the object and the module's code still exist.
        // The count from releaseAll is kept outside the block for the leak report below.
        object.graphics->destroyChildWindow();
        remaining = object.releaseAll();
    }
    // Printed after the object is gone, so that values sent while it was closing can be listed as
    // well.
    for (const SentValue& value : host.sentValues().inOrder())
        out << sentValueText(value) << '\n';
    if (!summary.empty())
        out << summary << '\n';
    // A leak is only traced; the command still returns 0.
    if (remaining != 0)
        trace.line("host: leak: the object still counts " + std::to_string(remaining) +
                   " references after the host gave back its own");
    return 0;
}
} // namespace module_host
