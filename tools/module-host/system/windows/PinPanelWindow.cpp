/*
 * Builds a child window with a row of controls per pin, and passes values both ways between those
 * controls and the module's object. A click reaches the window procedure, which decodes the
 * control's identifier into a row, reads the control and delivers the value in wire form. Values
 * coming back are taken from the recorder, on a timer and after each handled command, and written
 * into the matching rows. The trace pane is separate: an edit control that lines are appended to.
 */
#include "PinPanelWindow.h"

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/TextEncoding.h>
#include "OptionValues.h"

namespace module_host
{
namespace
{
constexpr wchar_t panelClassName[] = L"ModuleHostPinPanel";
constexpr UINT lookTimer = 1;
constexpr int margin = 8;
constexpr int labelWidth = 150;
constexpr int lineHeight = 24;
constexpr int textHeight = 72;
// Control identifiers: row * 4 + part.
constexpr int valuePart = 1;
constexpr int actionPart = 2;

// The 6 is the gap below a row, so a text pin takes 78 pixels and the other kinds 30.
int rowHeight(const PanelPin& pin)
{
    return (pin.kind == PinKind::Text ? textHeight : lineHeight) + 6;
}

std::wstring wide(const std::string& utf8)
{
    const std::u16string units = utf16FromUtf8(utf8);
    // wchar_t is 16 bits on Windows, so UTF-16 units carry over one for one, surrogate pairs
    // included.
    return std::wstring(units.begin(), units.end());
}

std::string textOf(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    // One unit more than the text, because GetWindowTextW counts the terminating null in the size
    // it is given; the resize below drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

// The edit control's text ends its lines with CR LF; the pin's with LF.
std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    // Only a CR directly before an LF is dropped; a lone one stays. "a\r\nb\rc" becomes "a\nb\rc".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

std::string withCarriageReturns(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

HWND control(const wchar_t* kind, const std::wstring& text, DWORD style, int x, int y, int w, int h, HWND parent, int id)
{
    // For a child window the menu parameter carries the control's identifier, which comes back in
    // the low word of WM_COMMAND's wParam.
    HWND made = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return made;
}
} // namespace

// Static, so the height can be had before a panel exists. A bool and a text pin give 16 + 30 + 78
// = 124; no pins give the two margins, 16.
int PinPanelWindow::heightFor(const std::vector<PanelPin>& pins)
{
    int height = 2 * margin;
    for (const PanelPin& pin : pins)
        height += rowHeight(pin);
    return height;
}

// The object, recorder and trace are kept as references and must outlive the panel.
PinPanelWindow::PinPanelWindow(HWND parent, int x, int y, std::vector<PanelPin> pins, GuiObject& shown,
                               PinRecorder& values, Trace& callTrace)
    : object(shown), recorder(values), trace(callTrace)
{
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    description.lpszClassName = panelClassName;
    // The result is not checked: for a second panel the call fails because the class already
    // exists, and that class serves both.
    RegisterClassExW(&description);
    window = CreateWindowExW(0, panelClassName, L"", WS_CHILD | WS_VISIBLE, x, y, width, heightFor(pins), parent,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent while CreateWindowExW runs find no pointer yet and go to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    int top = margin;
    for (size_t index = 0; index < pins.size(); ++index)
    {
        const PanelPin& pin = pins[index];
        // Row 2 has the label 8, the value control 9 and the button 10; command() undoes this with
        // / 4 and % 4.
        const int id = static_cast<int>(index) * 4;
        const char* direction = pin.direction == PinDirection::In    ? "in"
                                : pin.direction == PinDirection::Out ? "out"
                                                                     : "in/out";
        control(L"STATIC", wide(std::to_string(pin.index) + "  " + pin.name + " (" + kindName(pin.kind) + ", " + direction + ")"),
                0, margin, top + 4, labelWidth, lineHeight - 4, window, id);
        Row row{pin, nullptr};
        const int valueX = margin + labelWidth + 4;
        const bool settable = pin.direction != PinDirection::Out;
        switch (pin.kind)
        {
        case PinKind::Bool:
            row.value = control(L"BUTTON", L"", BS_AUTOCHECKBOX, valueX, top, 24, lineHeight, window, id + valuePart);
            if (pin.direction == PinDirection::In)
                control(L"BUTTON", L"press", BS_PUSHBUTTON, valueX + 30, top, 70, lineHeight, window, id + actionPart);
            break;
        case PinKind::Int:
            row.value = control(L"EDIT", L"0", WS_BORDER | ES_AUTOHSCROLL, valueX, top, 100, lineHeight, window,
                                id + valuePart);
            if (settable)
                control(L"BUTTON", L"set", BS_PUSHBUTTON, valueX + 106, top, 50, lineHeight, window, id + actionPart);
            break;
        case PinKind::Text:
            // With valueX at 162 the box is 360 - 162 - 8 = 190 wide and 48 high. The button
            // starts 2 below it and ends at top + 72, inside the row.
            row.value = control(L"EDIT", L"", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                                valueX, top, width - valueX - margin, textHeight - lineHeight, window, id + valuePart);
            if (settable)
                control(L"BUTTON", L"send", BS_PUSHBUTTON, valueX, top + textHeight - lineHeight + 2, 60,
                        lineHeight - 2, window, id + actionPart);
            break;
        }
        // Disabling stops the user's input only; show() can still change the control.
        if (!settable)
            EnableWindow(row.value, FALSE);
        // Rows are added in the order of pins, so a row's position matches the number in its
        // controls' identifiers.
        rows.push_back(row);
        top += rowHeight(pin);
    }
    SetTimer(window, lookTimer, 250, nullptr);
}

PinPanelWindow::~PinPanelWindow()
{
    // A parent that is destroyed first takes this child window with it, so the handle may already
    // be dead.
    if (window && IsWindow(window))
    {
        KillTimer(window, lookTimer);
        // Cleared before DestroyWindow, so that messages sent during destruction no longer reach
        // this object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

LRESULT CALLBACK PinPanelWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<PinPanelWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Edit controls send WM_COMMAND too, with nonzero codes for changes and focus; only clicks
    // pass.
    if (self && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        self->command(LOWORD(wParam));
        return 0;
    }
    if (self && message == WM_TIMER)
    {
        self->showArrived();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PinPanelWindow::command(int id)
{
    const size_t index = static_cast<size_t>(id / 4);
    const int part = id % 4;
    if (index >= rows.size())
        return;
    const Row& row = rows[index];
    try
    {
        // The check box has already toggled itself when the click arrives, so this reads the new
        // state.
        if (row.pin.kind == PinKind::Bool && part == valuePart)
            object.deliver(row.pin.index, boolWireForm(SendMessageW(row.value, BM_GETCHECK, 0, 0) == BST_CHECKED));
        else if (row.pin.kind == PinKind::Bool && part == actionPart)
            object.pressAndRelease(row.pin.index);
        else if (row.pin.kind == PinKind::Int && part == actionPart)
        {
            // Text that gives no value in the 32-bit range is reported in the trace, and nothing
            // is delivered.
            const auto value = integerInRange(textOf(row.value), INT32_MIN, INT32_MAX);
            if (!value)
                trace.line("workbench: pin " + std::to_string(row.pin.index) + " takes a 32-bit integer");
            else
                object.deliver(row.pin.index, intWireForm(static_cast<int32_t>(*value)));
        }
        else if (row.pin.kind == PinKind::Text && part == actionPart)
            object.deliver(row.pin.index, textWireForm(utf16FromUtf8(withoutCarriageReturns(textOf(row.value)))));
    }
    catch (const std::exception& error)
    {
        // Ends the exception here, so that it does not unwind through the system's message
        // dispatch.
        trace.line(std::string("workbench: ") + error.what());
    }
    // Runs after a failure as well, and shows any answer at once instead of at the next tick.
    showArrived();
}

// Setting a control this way raises no BN_CLICKED, so a shown value is not delivered back to the
// object.
void PinPanelWindow::show(const Row& row, const std::string& raw)
{
    switch (row.pin.kind)
    {
    case PinKind::Bool:
        SendMessageW(row.value, BM_SETCHECK, boolFromWireForm(raw) ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case PinKind::Int:
        SetWindowTextW(row.value, std::to_wstring(intFromWireForm(raw)).c_str());
        break;
    case PinKind::Text:
        SetWindowTextW(row.value, wide(withCarriageReturns(utf8FromUtf16(textFromWireForm(raw)))).c_str());
        break;
    }
}

void PinPanelWindow::showArrived()
{
    // shownValues is the position of the first value not yet shown, which relies on the recorder's
    // list only growing. If a pin sent 1 and then 2 since the last look, both are written in turn
    // and 2 remains.
    const auto& sent = recorder.inOrder();
    for (; shownValues < sent.size(); ++shownValues)
        for (const Row& row : rows)
            if (row.pin.index == sent[shownValues].pin)
                show(row, sent[shownValues].bytes);
}

TracePane::TracePane(HWND parent, int x, int y, int width, int height)
{
    edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, x, y,
                           width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
}

void TracePane::append(const std::string& line)
{
    if (!edit)
        return;
    // A long run keeps its last lines.
    if (GetWindowTextLengthW(edit) > 200000)
        SetWindowTextW(edit, L"");
    const std::wstring text = wide(line + "\r\n");
    // An empty selection at the end makes EM_REPLACESEL insert there; it works on a read-only edit
    // control too.
    const LRESULT end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}
} // namespace module_host
