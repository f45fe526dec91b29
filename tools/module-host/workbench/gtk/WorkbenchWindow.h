#pragma once

// The workbench's window: the object drawn live (a composited drawing
// object, through the checked drawing context on Cairo, at the size it asks
// for and resized with the window; the mouse as its pointer, its capture
// honoured), the panel of its pins, and a pane with the trace and the
// module's messages. It is the WorkbenchView of the workbench; its notes go
// to the pane and to standard error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "HostKit.h"
#include "workbench/Workbench.h"
#include "workbench/gtk/PinPanel.h"
#include <mpsdk/interfaces/Geometry.h>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _cairo cairo_t;

namespace module_host
{
class WorkbenchWindow final : public WorkbenchView
{
public:
    // suggested: the size given with --size, else the object's own wish for
    // 200x200. Throws HostError when the object refuses its size.
    WorkbenchWindow(Workbench& workbench, std::optional<MpSize> suggested, const std::string& title);
    ~WorkbenchWindow() override;
    WorkbenchWindow(const WorkbenchWindow&) = delete;
    WorkbenchWindow& operator=(const WorkbenchWindow&) = delete;

    GtkWindow* window() const;
    bool open() const { return toplevel != nullptr; }
    // Shows the window and lets it paint.
    void present();
    // Handles what is pending: the paints and the input of the last step.
    void settle();
    // Writes the whole window as PNG; answers "WxH pixels, N colours".
    std::string screenshot(const std::string& path);
    void close();

    // A line of the trace for the pane.
    void traceLine(const std::string& line);

    // WorkbenchView
    void valueArrived(int32_t pin, std::string_view raw) override;
    void valueSet(int32_t pin, std::string_view raw) override;
    void redraw() override;
    void objectReplaced() override;
    void note(const std::string& line) override;

private:
    void paint(cairo_t* cairo, int width, int height);
    void resized(int width, int height);
    // A mouse event as the object's pointer.
    void mouse(PointerAction action, unsigned state, unsigned button, double x, double y);
    // The window widens by what a new row of the panel added, so the
    // drawing keeps its size.
    void keepDrawingSize(int panelWidthBefore);
    int panelWidth() const;

    Workbench& workbench;
    GtkWidget* toplevel = nullptr;
    GtkWidget* area = nullptr;  // the object's surface, for a drawing object
    GtkWidget* trace = nullptr; // the pane's text view
    GtkWidget* pinsPane = nullptr;
    std::unique_ptr<PinPanel> panel;
    MpSize placed{0, 0};
    std::string lastDrawNote;
    bool holdingSize = false; // the object's size held as the window's least while it grows
    unsigned releasingSize = 0; // the idle source that lets it go
};
} // namespace module_host
