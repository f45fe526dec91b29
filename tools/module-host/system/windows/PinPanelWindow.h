#pragma once

// show's panel of pins and its trace pane on Windows. The panel has a row per
// pin of its description: a check box for a bool (and a "press" button, true
// then false, for a pin only the host sets), an edit field with "set" for an
// int, a text box with "send" for a text; a change is sent to the object
// with receivePinValue and onPinUpdate, and each value the module sends shows
// in its row (looked at four times a second). The pane shows the trace, the
// last lines of it.

// Win32 first, through the framework's one include of it.
#include "HostWindow.h"

#include <cstdint>
#include <string>
#include <vector>

#include "HostKit.h"
#include "workbench/PanelPins.h"
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/Trace.h>

namespace module_host
{
class PinPanelWindow
{
public:
    static constexpr int width = 360;
    static int heightFor(const std::vector<PanelPin>& pins);

    // At (x, y) of parent, shown.
    PinPanelWindow(HWND parent, int x, int y, std::vector<PanelPin> pins, GuiObject& object, PinRecorder& recorder,
                   Trace& trace);
    ~PinPanelWindow();
    PinPanelWindow(const PinPanelWindow&) = delete;
    PinPanelWindow& operator=(const PinPanelWindow&) = delete;

    // Shows the values the module sent since the last look.
    void showArrived();

private:
    struct Row
    {
        PanelPin pin;
        HWND value = nullptr;
    };
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void command(int id);
    void show(const Row& row, const std::string& raw);

    std::vector<Row> rows;
    GuiObject& object;
    PinRecorder& recorder;
    Trace& trace;
    HWND window = nullptr;
    size_t shownValues = 0;
};

// A read-only text pane for the trace, at (x, y) of parent, width x height.
class TracePane
{
public:
    TracePane(HWND parent, int x, int y, int width, int height);
    void append(const std::string& line);

private:
    HWND edit = nullptr;
};
} // namespace module_host
