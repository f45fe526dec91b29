/*
 * Puts the object's drawing, the pin panel and the trace pane into one GTK window and carries
 * sizes, pointer events, values and messages between them and the workbench. The constructor
 * measures the layout with the drawing at its wanted size, present() waits until the display
 * grants that size, and settle() handles pending events so that steps and screenshots see a
 * finished layout. placed holds the size last given to the object; painting aside, resizing,
 * pointer tests and a reloaded object all go by it. toplevel is null once the window is destroyed,
 * and failures of the object end up in note() rather than in GTK.
 */
#include "workbench/gtk/WorkbenchWindow.h"

#include <iostream>
#include <set>

#include <gtk/gtk.h>

#include "render/CairoBackend.h"
#include <mpsdk/render/CheckedDrawingContext.h>
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ResultText.h>
#include <mpsdk/interfaces/CompositedDrawing.h>

namespace module_host
{
namespace
{
// The buttons held and the modifier keys, as the pointer's flags.
int32_t pointerFlags(unsigned state)
{
    int32_t flags = 0;
    if (state & GDK_BUTTON1_MASK)
        flags |= gmpi::MP_POINTER_LEFT;
    // GDK numbers the middle button 2 and the right button 3, so the masks do not follow the order
    // left, right, middle. Left held together with Shift gives MP_POINTER_LEFT |
    // MP_MODIFIER_SHIFT.
    if (state & GDK_BUTTON3_MASK)
        flags |= gmpi::MP_POINTER_RIGHT;
    if (state & GDK_BUTTON2_MASK)
        flags |= gmpi::MP_POINTER_MIDDLE;
    if (state & GDK_SHIFT_MASK)
        flags |= gmpi::MP_MODIFIER_SHIFT;
    if (state & GDK_CONTROL_MASK)
        flags |= gmpi::MP_MODIFIER_CONTROL;
    if (state & GDK_MOD1_MASK)
        flags |= gmpi::MP_MODIFIER_ALT;
    return flags;
}

// Turns an event's button number into its bit in the GDK state. Other buttons give 0, which leaves
// the state in mouse() as it was.
unsigned buttonMask(unsigned button)
{
    switch (button)
    {
    case 1:
        return GDK_BUTTON1_MASK;
    case 2:
        return GDK_BUTTON2_MASK;
    case 3:
        return GDK_BUTTON3_MASK;
    default:
        return 0;
    }
}
} // namespace

WorkbenchWindow::WorkbenchWindow(Workbench& bench, std::optional<MpSize> suggested, const std::string& title)
    : workbench(bench)
{
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(toplevel), title.c_str());
    // The user can close the window at any time, which destroys the widget; clearing the pointer
    // lets window() and close() see that.
    g_signal_connect(toplevel, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<WorkbenchWindow*>(data)->toplevel = nullptr;
                     }),
                     this);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    if (workbench.draws())
    {
        // Without a suggested size the object is offered 200x200 and its answer is taken: if it
        // answers 320x120, that becomes placed, and the second place() call below tells it so. A
        // suggested 400x300 is used as it stands, whatever the object answers, and needs only this
        // one call.
        const MpSize wanted = workbench.place(suggested ? *suggested : MpSize{200, 200});
        placed = suggested ? *suggested : wanted;
        if (placed.width < 1 || placed.height < 1)
            throw HostError("show: the object asked for " + std::to_string(placed.width) + "x" +
                            std::to_string(placed.height) + " pixels; give --size");
        if (!suggested)
            workbench.place(placed);
        area = gtk_drawing_area_new();
        gtk_widget_set_name(area, "object");
        // This request counts for measuring the window only; it drops to 1x1 at the end of the
        // constructor.
        gtk_widget_set_size_request(area, placed.width, placed.height);
        gtk_widget_set_hexpand(area, TRUE);
        gtk_widget_set_vexpand(area, TRUE);
        // A drawing area gets no button or motion events unless they are asked for.
        gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
        g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cairo, gpointer data) -> gboolean {
                             static_cast<WorkbenchWindow*>(data)->paint(cairo, gtk_widget_get_allocated_width(widget),
                                                                        gtk_widget_get_allocated_height(widget));
                             return TRUE;
                         }),
                         this);
        g_signal_connect(area, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* box, gpointer data) {
                             static_cast<WorkbenchWindow*>(data)->resized(box->width, box->height);
                         }),
                         this);
        g_signal_connect(area, "button-press-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                             // On a double click GDK adds a GDK_2BUTTON_PRESS event after the
                             // second ordinary press. Passing it on would give the object a third
                             // Down with only two Ups.
                             if (event->type == GDK_BUTTON_PRESS)
                                 static_cast<WorkbenchWindow*>(data)->mouse(PointerAction::Down, event->state, event->button, event->x,
                                                                            event->y);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(area, "button-release-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                             static_cast<WorkbenchWindow*>(data)->mouse(PointerAction::Up, event->state, event->button, event->x,
                                                                        event->y);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(area, "motion-notify-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer data) -> gboolean {
                             // A motion event names no button; those held are already in its
                             // state.
                             static_cast<WorkbenchWindow*>(data)->mouse(PointerAction::Move, event->state, 0, event->x, event->y);
                             return TRUE;
                         }),
                         this);
        gtk_box_pack_start(GTK_BOX(top), area, TRUE, TRUE, 0);
    }
    // The panel reports a refused change through note(), so it appears in the trace pane and on
    // stderr.
    panel = std::make_unique<PinPanel>(workbench, [this](const std::string& failure) {
        note("workbench: " + failure);
    });
    GtkWidget* pins = pinsPane = gtk_scrolled_window_new(nullptr, nullptr);
    // The pane never scrolls sideways, so it must be as wide as its rows; that is why a new, wider
    // row can take width from the drawing. Its height follows the rows only when there is no
    // drawing; beside one, a long list scrolls instead of making the window taller.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(pins), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(pins), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(pins), !workbench.draws());
    // Beside a drawing, the extra width is the drawing's.
    gtk_widget_set_hexpand(pins, !workbench.draws());
    gtk_container_add(GTK_CONTAINER(pins), panel->widget());
    if (area)
        gtk_box_pack_start(GTK_BOX(top), gtk_separator_new(GTK_ORIENTATION_VERTICAL), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), pins, !workbench.draws(), TRUE, 0);

    trace = gtk_text_view_new();
    gtk_widget_set_name(trace, "trace");
    gtk_text_view_set_editable(GTK_TEXT_VIEW(trace), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(trace), TRUE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(trace), FALSE);
    GtkWidget* pane = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(pane), 140);
    gtk_container_add(GTK_CONTAINER(pane), trace);

    GtkWidget* split = gtk_paned_new(GTK_ORIENTATION_VERTICAL);
    // The upper part cannot be dragged smaller than its minimum, while the trace pane may be
    // squeezed below its own.
    gtk_paned_pack1(GTK_PANED(split), top, TRUE, FALSE);
    gtk_paned_pack2(GTK_PANED(split), pane, TRUE, TRUE);
    gtk_container_add(GTK_CONTAINER(toplevel), split);

    // The window opens at the size that gives the object the size it asked
    // for (and the panel its rows); from then on the person may make it
    // smaller or larger.
    gtk_widget_show_all(split); // only what is visible is measured
    GtkRequisition whole;
    GtkRequisition upper;
    // Both sizes are taken while the area still requests its full size; after the request falls to
    // 1x1 the drawing would hardly count. The upper part's height then becomes the divider's
    // position, so the trace pane starts right below it.
    gtk_widget_get_preferred_size(toplevel, nullptr, &whole);
    gtk_widget_get_preferred_size(top, nullptr, &upper);
    if (area)
        gtk_widget_set_size_request(area, 1, 1);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), whole.width, whole.height);
    gtk_paned_set_position(GTK_PANED(split), upper.height);
}

// The pending idle callback holds this object's address and must go first. The window is closed in
// the destructor's body, while the panel and its rows still exist for any handler that runs as the
// widgets are destroyed.
WorkbenchWindow::~WorkbenchWindow()
{
    if (releasingSize)
        g_source_remove(releasingSize);
    close();
}

GtkWindow* WorkbenchWindow::window() const
{
    return toplevel ? GTK_WINDOW(toplevel) : nullptr;
}

// Can be called again, or after the user closed the window: the pointer is null by then and
// nothing happens.
void WorkbenchWindow::close()
{
    if (toplevel)
        gtk_widget_destroy(toplevel);
    toplevel = nullptr;
}

void WorkbenchWindow::present()
{
    // A copy, because resized() overwrites placed with each size the layout passes through;
    // compared with placed, the first wrong size would look right.
    const MpSize asked = placed;
    gtk_widget_show_all(toplevel);
    settle();
    // The display may lay the window out more than once before it has its
    // size; the steps start once the object has the size it asked for (for
    // two seconds at most: a small screen may not give it).
    for (int look = 0; area && look < 200; ++look)
    {
        // Running out of looks is no error: the caller goes on with the size the window got.
        if (gtk_widget_get_allocated_width(area) == asked.width && gtk_widget_get_allocated_height(area) == asked.height)
            break;
        g_usleep(10000);
        settle();
    }
}

// Handlers run inside these loops, so after a call the size may have changed or the user may have
// closed the window, which is why toplevel is tested in each round.
void WorkbenchWindow::settle()
{
    // Twice: a new size asked of the display arrives as an event of its own,
    // after which the layout is done.
    for (int round = 0; round < 2; ++round)
    {
        // Waits until the display server has handled the requests sent so far, so that the events
        // they cause can be picked up by the loop below.
        gdk_display_sync(gdk_display_get_default());
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        // The layout is otherwise done at the next frame; a step or a
        // screenshot needs it now.
        if (toplevel)
            gtk_container_check_resize(GTK_CONTAINER(toplevel));
    }
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

std::string WorkbenchWindow::screenshot(const std::string& path)
{
    settle();
    const int width = gtk_widget_get_allocated_width(toplevel);
    const int height = gtk_widget_get_allocated_height(toplevel);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(image);
    // The widgets are drawn afresh into an image instead of being copied from the screen, so a
    // window lying over this one does not show.
    gtk_widget_draw(toplevel, cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(image);
    std::set<uint32_t> colours;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Rows are stride bytes apart, which may be more than width * 4. RGB24 uses 4 bytes a pixel
    // with the top one undefined, so it is masked out; otherwise equal colours could count as
    // different.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours.insert(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0x00FFFFFFu);
    // The panel and the pane alone have more than one colour: a window of one
    // was not drawn at all (not laid out yet).
    if (colours.size() < 2)
    {
        cairo_surface_destroy(image);
        throw HostError("show: the screenshot could not be taken: the window was not drawn");
    }
    // The status is kept so that the image can be released before a failure is thrown.
    const cairo_status_t written = cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
    if (written != CAIRO_STATUS_SUCCESS)
        throw HostError("show: cannot write the screenshot '" + path + "': " + cairo_status_to_string(written));
    return std::to_string(width) + "x" + std::to_string(height) + " pixels, " + std::to_string(colours.size()) +
           (colours.size() == 1 ? " colour" : " colours");
}

void WorkbenchWindow::paint(cairo_t* cairo, int width, int height)
{
    // An object that does not draw, or a side below 1 or above 16384 pixels, leaves the area
    // unpainted.
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || !workbench.draws())
        return;
    std::string drawNote;
    try
    {
        // The object draws into a picture of its own, which is then copied to the widget. The copy
        // is made even when draw answers an error, so what was drawn up to then shows; after an
        // exception from the drawing nothing is copied.
        mpsdk_render::CairoBackend picture(width, height);
        mpsdk_render::CheckedDrawingContext context(picture);
        context.beginDraw();
        const int32_t drawn = workbench.draw(context.forModule());
        context.endDraw();
        cairo_set_source_surface(cairo, picture.image(), 0, 0);
        cairo_paint(cairo);
        // Only the first trouble found is told: a bad answer goes before refused calls, and those
        // before pushes left over.
        if (drawn != gmpi::MpResultOk)
            drawNote = "workbench: draw answered " + resultText(drawn);
        else if (context.refusalCount() > 0)
            drawNote = "workbench: the drawing context refused " + std::to_string(context.refusalCount()) +
                       (context.refusalCount() == 1 ? " call" : " calls") + " in a draw, the first: " +
                       context.refusals().front();
        else if (context.pushesLeftAtEnd() > 0)
            drawNote = "workbench: the object left " + std::to_string(context.pushesLeftAtEnd()) +
                       " clips or translations pushed when draw returned";
    }
    catch (const std::exception& error)
    {
        drawNote = std::string("workbench: the drawing failed: ") + error.what();
    }
    // Said once, not at every paint.
    if (!drawNote.empty() && drawNote != lastDrawNote)
        note(drawNote);
    // Stored even when empty, so a good draw resets it. The same trouble in paints 1, 2 and 4 with
    // a clean paint 3 is noted twice, at 1 and at 4.
    lastDrawNote = drawNote;
}

void WorkbenchWindow::resized(int width, int height)
{
    // Ends the hold begun by keepDrawingSize once the area has at least its old size again. The
    // request is lowered from an idle callback because changing it here would ask for a new layout
    // in the middle of this one; releasingSize keeps it to one callback at a time.
    if (holdingSize && width >= placed.width && height >= placed.height)
    {
        holdingSize = false;
        if (!releasingSize)
            releasingSize = g_idle_add(+[](gpointer data) -> gboolean {
                auto* self = static_cast<WorkbenchWindow*>(data);
                self->releasingSize = 0;
                // A further row may have started a new hold before this callback ran; then the
                // request stays for that one.
                if (self->area && !self->holdingSize)
                    gtk_widget_set_size_request(self->area, 1, 1);
                return G_SOURCE_REMOVE;
            }, this);
    }
    // GTK allocates again even when nothing changed, and the object hears only of a real change of
    // size.
    if (width < 1 || height < 1 || (width == placed.width && height == placed.height) || !workbench.draws())
        return;
    placed = MpSize{width, height};
    try
    {
        workbench.place(placed);
    }
    catch (const std::exception& error)
    {
        note(std::string("workbench: ") + error.what());
    }
    gtk_widget_queue_draw(area);
}

// GDK's state describes the moment before the event: a left press arrives without GDK_BUTTON1_MASK
// and its release still with it. So Down adds the button's bit and Up removes it before the flags
// are made.
void WorkbenchWindow::mouse(PointerAction action, unsigned state, unsigned button, double x, double y)
{
    // The buttons held after the event.
    if (action == PointerAction::Down)
        state |= buttonMask(button);
    else if (action == PointerAction::Up)
        state &= ~buttonMask(button);
    // The right and bottom edges lie outside: at a width of 200, x = 199.5 is inside and x = 200
    // is not.
    const bool inside = x >= 0 && y >= 0 && x < placed.width && y < placed.height;
    // Outside its rectangle the object hears the pointer only while it holds
    // the capture (the window keeps sending while a button is held).
    if (!inside && !workbench.captured())
        return;
    try
    {
        workbench.pointer(action, pointerFlags(state), static_cast<float>(x), static_cast<float>(y));
    }
    catch (const std::exception& error)
    {
        note(std::string("workbench: ") + error.what());
    }
}

void WorkbenchWindow::traceLine(const std::string& line)
{
    // Without a pane the line is dropped here; note() still writes it to stderr.
    if (!trace)
        return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(trace));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    const std::string text = line + "\n";
    gtk_text_buffer_insert(buffer, &end, text.c_str(), static_cast<gint>(text.size()));
    // A long run keeps its last lines.
    const gint most = 5000;
    if (gtk_text_buffer_get_line_count(buffer) > most)
    {
        GtkTextIter start;
        GtkTextIter cut;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_get_iter_at_line(buffer, &cut, gtk_text_buffer_get_line_count(buffer) - most);
        gtk_text_buffer_delete(buffer, &start, &cut);
    }
    // Deleting text makes older iterators invalid, so the end is fetched again.
    gtk_text_buffer_get_end_iter(buffer, &end);
    // The mark serves this one scroll and is deleted at once; otherwise the buffer would gather
    // one for every line.
    GtkTextMark* mark = gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(trace), mark);
    gtk_text_buffer_delete_mark(buffer, mark);
}

// The natural width is the one to compare, since the pane passes its content's natural width on to
// the layout.
int WorkbenchWindow::panelWidth() const
{
    GtkRequisition natural;
    gtk_widget_get_preferred_size(pinsPane, nullptr, &natural);
    return natural.width;
}

// Call this after the row was added, with the width measured before. If the panel grew from 300 to
// 340, the 40 pixels would otherwise come out of the drawing, whose request is only 1x1. A panel
// that did not get wider needs no hold.
void WorkbenchWindow::keepDrawingSize(int panelWidthBefore)
{
    if (panelWidth() <= panelWidthBefore || !toplevel || !area)
        return;
    // For as long as the window takes to grow, the object's size is the
    // least the window gives it; then the person may shrink it again.
    gtk_widget_set_size_request(area, placed.width, placed.height);
    holdingSize = true;
}

void WorkbenchWindow::valueArrived(int32_t pin, std::string_view raw)
{
    // Asked before show(), which makes the missing row itself. The width is measured only for a
    // new pin, as a value in an existing row starts no hold.
    const bool added = !panel->has(pin);
    const int before = added ? panelWidth() : 0;
    panel->show(pin, raw);
    if (added)
        keepDrawingSize(before);
}

void WorkbenchWindow::valueSet(int32_t pin, std::string_view raw)
{
    if (!panel->has(pin))
    {
        const int before = panelWidth();
        const auto kind = workbench.recorder().kindOf(pin);
        // The recorder's kind is used when it has one; otherwise the length decides: 1 byte a
        // bool, 4 bytes an int, any other length, even 0, a text. As InOut the row can be edited,
        // unlike the label valueArrived gives an unknown pin.
        const PinKind learned = kind ? *kind : raw.size() == 1 ? PinKind::Bool : raw.size() == 4 ? PinKind::Int : PinKind::Text;
        panel->add(PanelPin{pin, "pin " + std::to_string(pin), learned, PinDirection::InOut});
        keepDrawingSize(before);
    }
    panel->show(pin, raw);
}

// Only asks for a paint; paint() runs later, when GTK handles the request.
void WorkbenchWindow::redraw()
{
    if (area)
        gtk_widget_queue_draw(area);
}

void WorkbenchWindow::objectReplaced()
{
    // A new build that has the same trouble as the old one should be told of it again.
    lastDrawNote.clear();
    if (!workbench.draws())
    {
        // The area is made in the constructor alone, so a build that starts or stops drawing
        // changes no widgets. When it stops, the area stays and paint() leaves it empty.
        if (area)
            note("workbench: the new build's object does not draw");
        return;
    }
    if (!area)
    {
        note("workbench: the new build's object draws; open the workbench again to see it");
        return;
    }
    try
    {
        // The new object takes over the size the area has now; its own wish is not asked for.
        workbench.place(placed);
    }
    catch (const std::exception& error)
    {
        note(std::string("workbench: ") + error.what());
    }
    gtk_widget_queue_draw(area);
}

// For messages to be seen outside the window too: traceLine writes to the pane only.
void WorkbenchWindow::note(const std::string& line)
{
    traceLine(line);
    std::cerr << line << '\n' << std::flush;
}
} // namespace module_host
