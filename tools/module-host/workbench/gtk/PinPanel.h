#pragma once

// The panel of the object's pins, one row per pin of the description: a
// toggle for a bool (with a button that presses it: true, then false, for a
// pin the host sets), a number field for an int, a text box for a text (its
// "send" button sends it). A change the user makes goes to the object
// through the workbench; a value the module sends shows in its row as it
// arrives. Values on pins the description does not name get a row of their
// own, shown as the host reads them. An edited text is sent by its "send"
// button, when the box loses the focus, and before any other change.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "HostKit.h"
#include "workbench/PanelPins.h"

typedef struct _GtkWidget GtkWidget;

namespace module_host
{
class Workbench;

class PinPanel
{
public:
    // failed hears the text of a change the object refused.
    PinPanel(Workbench& workbench, std::function<void(const std::string&)> failed);
    PinPanel(const PinPanel&) = delete;
    PinPanel& operator=(const PinPanel&) = delete;

    GtkWidget* widget() const { return grid; }
    bool has(int32_t pin) const { return byPin.count(pin) != 0; }
    // A row for a pin learned on the way (a value the host sent it).
    void add(const PanelPin& pin);
    // Shows the value in the pin's row, without sending it anywhere; a pin
    // without a row gets one that shows the values the module sends.
    void show(int32_t pin, std::string_view raw);

private:
    struct Row
    {
        PanelPin pin;
        GtkWidget* value = nullptr; // check button, spin button, text view or label
        unsigned long handler = 0;  // the value widget's change handler, held off while showing
        PinPanel* panel = nullptr;
        bool edited = false; // a text box changed by the user and not sent yet
    };
    void addRow(const PanelPin& pin);
    void userChanged(Row& row);
    void sendText(Row& row);
    void press(Row& row);
    // Text boxes edited and not sent are sent before anything else the user
    // does, so a press of a save button saves what the box shows.
    void sendEdits();
    template <class Action> void carefully(Action&& action);

    Workbench& workbench;
    std::function<void(const std::string&)> failed;
    GtkWidget* grid;
    int rows = 0;
    std::map<int32_t, Row> byPin;
};
} // namespace module_host
