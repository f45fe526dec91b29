/*
 * Builds a GTK grid with one row per pin, turns what the user does in a row into a wire-form value
 * for the workbench, and writes values that arrive back into the row's widget. The signal handlers
 * get the address of their Row as user data, which holds because rows live in a std::map, whose
 * nodes stay put as others are added. A user's change runs from the handler through userChanged,
 * press or sendText to the workbench, with unsent text edits going first. In show the way back
 * blocks the row's handler, so an arriving value is not sent out again.
 */
#include "workbench/gtk/PinPanel.h"

#include <climits>

#include <gtk/gtk.h>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/TextEncoding.h>
#include "rendering/SentValueText.h"
#include "workbench/Workbench.h"

namespace module_host
{
namespace
{
// InOut leaves the switch and shares the last return with a value outside the enumeration.
const char* directionName(PinDirection direction)
{
    switch (direction)
    {
    case PinDirection::In:
        return "in";
    case PinDirection::Out:
        return "out";
    case PinDirection::InOut:
        break;
    }
    return "in/out";
}

// GTK hands back a newly allocated UTF-8 copy that the caller owns, hence the g_free once the
// string has its own copy. FALSE leaves out text hidden by tags.
std::string textOf(GtkTextView* view)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string content = text ? text : "";
    g_free(text);
    return content;
}
} // namespace

PinPanel::PinPanel(Workbench& bench, std::function<void(const std::string&)> onFailure)
    : workbench(bench), failed(std::move(onFailure)), grid(gtk_grid_new())
{
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    gtk_widget_set_name(grid, "pins");
    for (const PanelPin& pin : workbench.pins())
        addRow(pin);
}

// The handlers are called from GTK's C code, which an exception must not cross, so a
// std::exception ends here and its text goes to the failure callback. The widget is not set back:
// it goes on showing the value that was refused.
template <class Action> void PinPanel::carefully(Action&& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        failed(error.what());
    }
}

void PinPanel::addRow(const PanelPin& pin)
{
    // The reference is passed to the signal handlers below, so this must be the map's own element
    // and not a local copy.
    Row& row = byPin[pin.index];
    row.pin = pin;
    row.panel = this;
    const std::string caption = std::to_string(pin.index) + "  " + pin.name;
    GtkWidget* label = gtk_label_new(caption.c_str());
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_widget_set_valign(label, GTK_ALIGN_START);
    const std::string kindText = std::string(kindName(pin.kind)) + ", " + directionName(pin.direction);
    GtkWidget* kind = gtk_label_new(kindText.c_str());
    gtk_widget_set_halign(kind, GTK_ALIGN_START);
    gtk_widget_set_valign(kind, GTK_ALIGN_START);
    gtk_style_context_add_class(gtk_widget_get_style_context(kind), "dim-label");
    gtk_grid_attach(GTK_GRID(grid), label, 0, rows, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), kind, 1, rows, 1, 1);

    // In and InOut pins can be set from the panel; an Out pin only shows its value.
    const bool settable = pin.direction != PinDirection::Out;
    GtkWidget* place = nullptr;
    switch (pin.kind)
    {
    case PinKind::Bool:
    {
        row.value = gtk_check_button_new();
        // "toggled" also fires when code sets the button, so the handler's id is kept for show()
        // to block.
        row.handler = g_signal_connect(row.value, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer data) {
                                           auto& changed = *static_cast<Row*>(data);
                                           changed.panel->userChanged(changed);
                                       }),
                                       &row);
        place = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_box_pack_start(GTK_BOX(place), row.value, FALSE, FALSE, 0);
        // Only an In pin gets the press button; an InOut bool has the toggle alone.
        if (pin.direction == PinDirection::In)
        {
            GtkWidget* press = gtk_button_new_with_label("press");
            gtk_widget_set_tooltip_text(press, "true, then false");
            g_signal_connect(press, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                                 auto& pressed = *static_cast<Row*>(data);
                                 pressed.panel->press(pressed);
                             }),
                             &row);
            const std::string name = "press-" + std::to_string(pin.index);
            gtk_widget_set_name(press, name.c_str());
            gtk_box_pack_start(GTK_BOX(place), press, FALSE, FALSE, 0);
        }
        break;
    }
    case PinKind::Int:
        // The range covers every int32_t, and the double a spin button works in holds each of them
        // exactly. A new spin button starts at its minimum, here -2147483648, so it is set to 0,
        // and that before the handler is connected so that building the row sends nothing.
        row.value = gtk_spin_button_new_with_range(INT32_MIN, INT32_MAX, 1);
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(row.value), 0);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(row.value), 0);
        row.handler = g_signal_connect(row.value, "value-changed", G_CALLBACK(+[](GtkSpinButton*, gpointer data) {
                                           auto& changed = *static_cast<Row*>(data);
                                           changed.panel->userChanged(changed);
                                       }),
                                       &row);
        place = row.value;
        break;
    case PinKind::Text:
    {
        row.value = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(row.value), GTK_WRAP_WORD_CHAR);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(row.value), settable);
        // Typing only marks the row as edited. Sending here would pass on every keystroke as a
        // value of its own.
        row.handler = g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(row.value)), "changed",
                                       G_CALLBACK(+[](GtkTextBuffer*, gpointer data) {
                                           static_cast<Row*>(data)->edited = true;
                                       }),
                                       &row);
        // Leaving the box sends it only if it was edited. FALSE lets the text view's own focus
        // handling run as well; TRUE would stop it.
        g_signal_connect(row.value, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                             auto& left = *static_cast<Row*>(data);
                             if (left.edited)
                                 left.panel->sendText(left);
                             return FALSE;
                         }),
                         &row);
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scrolled), 320);
        gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled), pin.index == 0 ? 140 : 40);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(scrolled), row.value);
        place = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        gtk_box_pack_start(GTK_BOX(place), scrolled, TRUE, TRUE, 0);
        // The button sends whatever the box holds, edited or not, so the same text can be sent
        // again.
        if (settable)
        {
            GtkWidget* send = gtk_button_new_with_label("send");
            gtk_widget_set_halign(send, GTK_ALIGN_START);
            g_signal_connect(send, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                                 auto& edited = *static_cast<Row*>(data);
                                 edited.panel->sendText(edited);
                             }),
                             &row);
            const std::string name = "send-" + std::to_string(pin.index);
            gtk_widget_set_name(send, name.c_str());
            gtk_box_pack_start(GTK_BOX(place), send, FALSE, FALSE, 0);
        }
        break;
    }
    }
    // An Out text box was made read-only above and stays sensitive, so its text can still be
    // scrolled and selected.
    if (!settable && pin.kind != PinKind::Text)
        gtk_widget_set_sensitive(row.value, FALSE);
    const std::string name = "pin-" + std::to_string(pin.index);
    gtk_widget_set_name(row.value, name.c_str());
    gtk_widget_set_hexpand(place, TRUE);
    // rows is the next free grid line, counted here and in show(), so rows made in either place
    // never overlap.
    gtk_grid_attach(GTK_GRID(grid), place, 2, rows, 1, 1);
    ++rows;
}

// Texts go out in order of pin index, the map's order, and sendText clears each mark. A row added
// to the map while this loop runs does not upset it, since inserting keeps the iterators valid.
void PinPanel::sendEdits()
{
    for (auto& [index, row] : byPin)
        if (row.edited)
            sendText(row);
}

void PinPanel::add(const PanelPin& pin)
{
    // A pin that has a row keeps it, with its kind and widgets, even if the new description
    // differs.
    if (has(pin.index))
        return;
    addRow(pin);
    gtk_widget_show_all(grid);
}

// With an unsent text on pin 2, toggling pin 5 sends pin 2 first and then pin 5. Text rows do not
// come this way: their change handler only sets the mark.
void PinPanel::userChanged(Row& row)
{
    sendEdits();
    carefully([&] {
        if (row.pin.kind == PinKind::Bool)
            workbench.set(row.pin.index,
                          boolWireForm(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(row.value)) != FALSE));
        else if (row.pin.kind == PinKind::Int)
            workbench.set(row.pin.index,
                          intWireForm(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(row.value))));
    });
}

void PinPanel::sendText(Row& row)
{
    // Cleared before sending, so a text that is refused is reported once and not tried again by
    // sendEdits until the user edits it or presses "send".
    row.edited = false;
    carefully([&] {
        const std::string text = textOf(GTK_TEXT_VIEW(row.value));
        workbench.set(row.pin.index, textWireForm(utf16FromUtf8(text)));
    });
}

// The workbench makes the press itself; the row's check button is not touched here.
void PinPanel::press(Row& row)
{
    sendEdits();
    carefully([&] { workbench.press(row.pin.index); });
}

void PinPanel::show(int32_t pin, std::string_view raw)
{
    auto found = byPin.find(pin);
    if (found == byPin.end())
    {
        // A pin nothing described: a row that shows what arrives.
        Row& row = byPin[pin];
        // Int is only a placeholder: the value widget is a label, and a label row returns below
        // before its kind is looked at. handler stays 0, as a label has nothing to send.
        row.pin = PanelPin{pin, "pin " + std::to_string(pin), PinKind::Int, PinDirection::Out};
        row.panel = this;
        GtkWidget* label = gtk_label_new(row.pin.name.c_str());
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        row.value = gtk_label_new("");
        gtk_label_set_selectable(GTK_LABEL(row.value), TRUE);
        gtk_widget_set_halign(row.value, GTK_ALIGN_START);
        const std::string name = "pin-" + std::to_string(pin);
        gtk_widget_set_name(row.value, name.c_str());
        gtk_grid_attach(GTK_GRID(grid), label, 0, rows, 2, 1);
        gtk_grid_attach(GTK_GRID(grid), row.value, 2, rows, 1, 1);
        gtk_widget_show_all(grid);
        ++rows;
        found = byPin.find(pin);
    }
    Row& row = found->second;
    if (GTK_IS_LABEL(row.value))
    {
        // The row's caption already names the pin, so the start of the text is cut off: 5
        // characters plus the digits of the number, 7 for pin 12. This depends on how
        // sentValueText begins its line; substr throws if the text is shorter than the cut.
        const std::string text = sentValueText(PinRecorder::Sent{pin, std::string(raw)}).substr(5 + std::to_string(pin).size());
        gtk_label_set_text(GTK_LABEL(row.value), text.c_str());
        return;
    }
    // The text box's handler is on its buffer.
    gpointer source = row.pin.kind == PinKind::Text ? static_cast<gpointer>(gtk_text_view_get_buffer(GTK_TEXT_VIEW(row.value)))
                                                    : static_cast<gpointer>(row.value);
    // Without the block, setting the widget would count as the user's change and send the value
    // back, or mark a text as edited. A handler id is valid only on the object it was connected
    // to, hence the separate source for a text box.
    if (row.handler)
        g_signal_handler_block(source, row.handler);
    switch (row.pin.kind)
    {
    case PinKind::Bool:
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(row.value), boolFromWireForm(raw));
        break;
    case PinKind::Int:
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(row.value), intFromWireForm(raw));
        break;
    case PinKind::Text:
    {
        // A text box holds no NUL: each shows as U+FFFD (the box is sent back
        // only once the person edits it).
        std::string text;
        // Going byte by byte is enough, since in UTF-8 a zero byte occurs only as NUL itself. The
        // three characters a, NUL, b become five bytes.
        for (const char c : utf8FromUtf16(textFromWireForm(raw)))
            text += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(row.value)), text.c_str(),
                                 static_cast<gint>(text.size()));
        // The arriving text has replaced any unsent edit, so nothing is left to send.
        row.edited = false;
        break;
    }
    }
    if (row.handler)
        g_signal_handler_unblock(source, row.handler);
}
} // namespace module_host
