#pragma once

// module-host show's window for a composited drawing object on Windows: a
// child window of the host's frame that has the object draw into the checked
// drawing context on GDI+ at each paint (over the window's own background),
// passes it the mouse as its pointer (the system's capture held while the
// object holds its own), and paints again when the object asks for it.

// Win32 first, through the framework's one include of it.
#include "HostWindow.h"

#include <cstdint>
#include <string>

#include "HostKit.h"
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/HostObject.h>

namespace module_host
{
class CompositedWindow
{
public:
    // A child window of parent at (0, 0), size pixels, shown. Throws
    // HostError when the system refuses it.
    CompositedWindow(HWND parent, MpSize size, GuiObject& object, HostObject& host);
    ~CompositedWindow();
    CompositedWindow(const CompositedWindow&) = delete;
    CompositedWindow& operator=(const CompositedWindow&) = delete;

    HWND handle() const { return window; }
    // Paints again when the object asked for it since the last look.
    void repaintIfAsked();
    // The first refusal of the drawing context or failure of draw in the
    // last paint, empty when there was none.
    const std::string& lastDrawNote() const { return drawNote; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void mouse(PointerAction action, WPARAM held, LPARAM point);

    GuiObject& object;
    HostObject& host;
    MpSize size;
    HWND window = nullptr;
    int32_t invalidationsSeen = 0;
    std::string drawNote;
};
} // namespace module_host
