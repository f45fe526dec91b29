// Fuzzes the windowed drawing bases on real Win32 (Windows, or Wine with a
// display): objects that open a child window of their own, reached through
// MP_GetFactory and driven through their interfaces as a Windows host drives
// them.
//
// Two classes: the example GDI level control ("Orvik-GDI Level", on
// MpGuiWindowsGfxBase), and a class of this fuzzer's own on
// SeGuiWindowsGfxBase whose window styles and handlers do what the input
// says (a child window shown or hidden, a top-level window owned by the
// parent or by no one, styles that raise; handlers that paint, capture the
// mouse, start a timer, send a value, ask for a repaint, or raise).
//
// The input is a script of up to 96 steps on two slots, each holding at most
// one object: objects made and released (with or without closing their
// window first), attachHost with hosts that lack IMpUiHost, IMpWindowGfxHost
// or IMpWindowGfxHost2 or answer their queries with any code, desiredSize
// and setBounds with any numbers, createChildWindow under a hidden parent,
// an off-screen one that the system paints, a message-only one, HWND_MESSAGE
// itself, a parent the script opens and closes (closed while the module's
// window is open, too), another object's window, no window or one that is
// gone; window messages sent or posted with any WPARAM and LPARAM (paint,
// buttons, moves, timers, WM_CLOSE, sizes, others), messages pumped as a
// host's loop does, pin values of any size; and the host's writePinValue,
// which answers any code and may run further steps of the script from inside
// the module's call (closing the window inside its own message, opening
// another, nested messages), to a depth of four.
//
// Checked after every step: every answer is a result code (and the one the
// call must give where it is fixed: setBounds and destroyChildWindow
// MpResultOk, desiredSize within 15 to 100 or MpResultFail for no out,
// attachHost MpResultFail for a missing interface, else the last query's
// code); createChildWindow refuses a second window with a null handle and
// leaves the first one the object's, and opens a window where it can (a
// live parent, styles that do not raise) of class "DefaultMpWClass", placed
// by the last setBounds; the count of open windows is what the objects hold
// (a window closed by the system still counts until destroyChildWindow),
// and "DefaultMpWClass" is registered exactly while that count is above 0;
// a window closed by destroyChildWindow is gone; the level control sends
// levels within 0 to 100 and holds no capture after a button is let go.
// After the script: every object's last release answers 0, no window of
// "DefaultMpWClass" is left, the class is unregistered, the module never
// released a host interface it did not take, WM_QUIT reached the thread only
// when a window without a parent was destroyed, and (on Windows; Wine counts
// none) no GDI object was left behind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/MpGuiWindowsGfxBase.h>
#include <mpsdk/gfx/ModuleInstance.h>
#include <mpsdk/gfx/SeGuiWindowsGfxBase.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/ResultCodes.h>
#include <mpsdk/interfaces/WindowedDrawing.h>
#include "ByteReader.h"
#include "FuzzCheck.h"

const char* const fuzzerName = "windowed drawing fuzzer";

namespace
{
bool isResultCode(int32_t result)
{
    return result == gmpi::MpResultOk || result == gmpi::MpResultFail || result == gmpi::MpResultUnsupported;
}

const wchar_t* className()
{
    return reinterpret_cast<const wchar_t*>(MpGuiWindowsGfxBase::windowClassName);
}

bool classRegistered()
{
    WNDCLASSEXW found{};
    found.cbSize = sizeof(found);
    return GetClassInfoExW(gmpi_sdk::moduleInstanceHandle(), className(), &found) != 0;
}

// A window handle has 32 significant bits, and the system hands the same
// handle over sign-extended from one call and zero-extended from another
// (Wine's GetParent, for handles past 0x7FFFFFFF).
bool sameWindow(HWND a, HWND b)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)) == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b));
}

// Of "DefaultMpWClass" and this thread's (other programs' windows are
// visible too, message-only ones among them).
bool ofTheClass(HWND window)
{
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return false;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return std::wstring(name) == className();
}

// The windows of "DefaultMpWClass" this thread has, anywhere: top level,
// inside other windows, message-only.
BOOL CALLBACK countIfOfTheClass(HWND window, LPARAM found)
{
    if (ofTheClass(window))
        ++*reinterpret_cast<int*>(found);
    return TRUE;
}

BOOL CALLBACK countInside(HWND window, LPARAM found)
{
    countIfOfTheClass(window, found);
    EnumChildWindows(window, &countIfOfTheClass, found);
    return TRUE;
}

int windowsOfTheClass()
{
    int found = 0;
    EnumThreadWindows(GetCurrentThreadId(), &countInside, reinterpret_cast<LPARAM>(&found));
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, className(), nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, className(), nullptr))
        found += ofTheClass(window);
    return found;
}

// --- Parent windows, made once --------------------------------------------

const wchar_t parentClassName[] = L"WindowedFuzzParent";

class Run;
// The run under way: a parent window's procedure may call into it.
Run* activeRun = nullptr;
// The parent windows' procedure: a host's window that hears of its child
// windows opening and closing (WM_PARENTNOTIFY, sent from inside
// CreateWindowExW and DestroyWindow) and may call the module from there.
LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct Parents
{
    HWND hidden = nullptr;     // never shown
    HWND offScreen = nullptr;  // shown, far off the screen: the system paints its children
    HWND messageOnly = nullptr;
} parents;

HWND makeParent(DWORD style, int x, int y, HWND parent)
{
    return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, parentClassName, L"windowed fuzz parent", style, x, y,
                           400, 300, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void makeParents()
{
    WNDCLASSEXW parentClass{};
    parentClass.cbSize = sizeof(parentClass);
    parentClass.lpfnWndProc = &parentProcedure;
    parentClass.hInstance = GetModuleHandleW(nullptr);
    parentClass.lpszClassName = parentClassName;
    RegisterClassExW(&parentClass);
    parents.hidden = makeParent(WS_OVERLAPPEDWINDOW, 0, 0, nullptr);
    parents.offScreen = makeParent(WS_POPUP | WS_VISIBLE, -20000, -20000, nullptr);
    parents.messageOnly = makeParent(0, 0, 0, HWND_MESSAGE);
    check(parents.hidden && parents.offScreen && parents.messageOnly,
          "no parent window could be made (is there a display?)");
}

// --- The fuzzer's own windowed class --------------------------------------

// How the fuzzer's own objects behave, set by the script.
struct Behaviour
{
    uint8_t styles = 0;
    uint8_t reaction = 0;
} behaviour;

class ScriptedWindow final : public SeGuiWindowsGfxBase
{
public:
    static constexpr int32_t valuePin = 0;

    ScriptedWindow() { registerPin(valuePin, pinValue, &ScriptedWindow::onValue, "pinValue"); }

protected:
    void windowStyles(uint32_t& style, uint32_t& extendedStyle) override
    {
        switch (behaviour.styles % 8)
        {
        case 0:
        case 1:
        case 2: SeGuiWindowsGfxBase::windowStyles(style, extendedStyle); break;
        case 3: style = WS_CHILD; break;                 // hidden
        case 4: style = WS_POPUP; break;                 // owned by the parent
        case 5: style = WS_OVERLAPPED; break;            // owned, no parent for GetParent
        case 6: style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, extendedStyle = WS_EX_TRANSPARENT; break;
        default: throw std::runtime_error("window styles failed");
        }
    }

    int32_t onPaint(HDC deviceContext) override
    {
        react(0);
        if (behaviour.reaction & 0x10)
        {
            RECT area{0, 0, 8, 8};
            HBRUSH brush = CreateSolidBrush(RGB(0x40, 0x80, 0xC0));
            FillRect(deviceContext, &area, brush);
            DeleteObject(brush);
        }
        return 0;
    }
    int32_t onLeftButtonDown(uint32_t, MpPoint point) override
    {
        captureMouse();
        if (behaviour.reaction & 0x20)
            SetTimer(windowHandle, 1, 1, nullptr);
        react(point.x);
        return 0;
    }
    int32_t onMouseMove(uint32_t, MpPoint point) override
    {
        if (hasMouseCapture())
            react(point.y);
        return 0;
    }
    int32_t onLeftButtonUp(uint32_t, MpPoint point) override
    {
        if (windowHandle != nullptr)
            KillTimer(windowHandle, 1);
        releaseMouseCapture();
        react(point.x + point.y);
        return 0;
    }
    int32_t onTimer() override
    {
        react(-1);
        return 0;
    }

private:
    void onValue() { invalidate(); }

    // What every handler does besides its own work.
    void react(int32_t value)
    {
        switch (behaviour.reaction % 4)
        {
        case 0: break;
        case 1: pinValue.assign(pinValue.value + 1 + value % 7); break; // sent to the host
        case 2: invalidate(); break;
        default: throw std::runtime_error("a handler failed");
        }
    }

    MpGuiPin<int> pinValue;
};

gmpi::IMpUnknown* createScriptedWindow()
{
    return static_cast<gmpi::IMpUserInterface*>(new ScriptedWindow);
}
const gmpi_sdk::ClassRegistration registration{2, u"Fuzz-Windowed Drawing", &createScriptedWindow};

// --- The host -------------------------------------------------------------

// The host object one slot's object is given: IMpUiHost and both window
// host interfaces, each of which may be missing; queries and writes answer
// the codes the script chose, and a write may run further steps.
class Host final : public IMpUiHost, public IMpWindowGfxHost, public IMpWindowGfxHost2
{
public:
    bool offersUiHost = true;
    bool offersWindowHost = true;
    bool offersWindowHost2 = true;
    int32_t queryAnswer = gmpi::MpResultOk;
    int32_t writeAnswer = gmpi::MpResultOk;
    int references = 0; // taken by the module, less given back
    std::vector<int32_t> values; // the ints sent on pin 0
    Run* run = nullptr;

    gmpi::IMpUnknown* object() { return static_cast<IMpUiHost*>(this); }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (!returnInterface)
            return gmpi::MpResultFail;
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UI_HOST && offersUiHost)
            *returnInterface = static_cast<IMpUiHost*>(this);
        else if (iid == gmpi::MP_IID_WINDOW_GFX_HOST && offersWindowHost)
            *returnInterface = static_cast<IMpWindowGfxHost*>(this);
        else if (iid == gmpi::MP_IID_WINDOW_GFX_HOST2 && offersWindowHost2)
            *returnInterface = static_cast<IMpWindowGfxHost2*>(this);
        else
            return gmpi::MpResultUnsupported;
        return queryAnswer;
    }
    // Borrowed interfaces: a module that takes one gives it back.
    int32_t MP_STDCALL addRef() noexcept override { return 1 + ++references; }
    int32_t MP_STDCALL release() noexcept override
    {
        check(--references >= 0, "the module released a host interface it never took");
        return 1 + references;
    }

    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept override;
};

// --- One run --------------------------------------------------------------

template <class Interface> Interface* ask(gmpi::IMpUnknown* object, const gmpi::MpGuid& iid)
{
    void* answered = nullptr;
    const int32_t result = object->queryInterface(iid, &answered);
    check(result == gmpi::MpResultOk && answered, "a windowed drawing object refused one of its interfaces");
    return static_cast<Interface*>(answered);
}

// What a slot holds, and what the host knows of its object's window.
struct Slot
{
    bool level = false; // the GDI level control, else the fuzzer's own class
    gmpi::IMpUnknown* object = nullptr;
    gmpi::IMpUserInterface* pins = nullptr;
    gmpi::IMpLegacyInitialization* initialization = nullptr;
    IMpGraphicsWinGdi* windowed = nullptr;
    Host host;
    MpRect bounds{0, 0, 0, 0};
    HWND window = nullptr; // the window the object holds, open or closed by the system
    HWND closed = nullptr; // the last window destroyChildWindow closed
    bool opening = false;  // inside its createChildWindow
};

class Run
{
public:
    explicit Run(ByteReader& input) : input(input)
    {
        for (Slot& slot : slots)
            slot.host.run = this;
        // A handle that names no window: made fresh for each run, as the
        // system gives an old handle's value to a new window in time.
        gone = makeParent(WS_OVERLAPPEDWINDOW, 0, 0, nullptr);
        DestroyWindow(gone);
    }

    void play()
    {
        for (int steps = 0; input.more() && steps < 96; ++steps)
        {
            step();
            checkCounts();
        }
    }

    void finish()
    {
        for (Slot& slot : slots)
            if (slot.object)
                release(slot, input.byte() % 3 != 0);
        checkCounts();
        pump(); // messages still posted to windows that are gone
        check(MpGuiWindowsGfxBase::openWindows() == 0, "windows still counted open after every object was released");
        check(!classRegistered(), "\"DefaultMpWClass\" is still registered after the last window closed");
        check(windowsOfTheClass() == 0, "a window of \"DefaultMpWClass\" was left after every object was released");
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            quitSeen = true;
        check(!quitSeen || parentlessWindow, "WM_QUIT reached the host's thread with no window lacking a parent");
        if (runParent)
            DestroyWindow(runParent);
        if (GetCapture() != nullptr)
            ReleaseCapture();
        for (const Slot& slot : slots)
            check(slot.host.references == 0, "the module kept a reference to a host interface");
    }

    // A step run from inside the host's writePinValue.
    void nestedStep()
    {
        if (depth >= 4)
            return;
        ++depth;
        step();
        --depth;
    }

    bool reentering() { return input.byte() % 4 == 0; }

    // A parent heard of a child window opening or closing.
    void parentNotified()
    {
        if (parentsReenter && reentering())
            nestedStep();
    }

private:
    ByteReader& input;
    Slot slots[2];
    int depth = 0;
    HWND runParent = nullptr; // a parent the script opens and closes
    HWND gone = nullptr;      // the handle of a window that no longer exists
    bool quitSeen = false;
    bool parentlessWindow = false;
    bool parentsReenter = false;

    void step()
    {
        const uint8_t which = input.byte();
        Slot& slot = slots[(which >> 4) & 1];
        switch (which % 14)
        {
        case 0: make(slot); break;
        case 1:
            if (depth == 0 && slot.object) // never the last reference from inside the object's own call
                release(slot, input.byte() % 3 != 0);
            break;
        case 2: attach(slot); break;
        case 3: askSize(slot); break;
        case 4: place(slot); break;
        case 5:
        case 6: open(slot); break;
        case 7: close(slot); break;
        case 8:
        case 9: message(slot); break;
        case 10: pinValue(slot); break;
        case 11: pump(slot); break;
        case 12: {
            const uint8_t how = input.byte();
            slot.host.writeAnswer = how % 3 == 0 ? gmpi::MpResultFail : gmpi::MpResultOk;
            parentsReenter = how & 0x80;
            behaviour.styles = input.byte();
            behaviour.reaction = input.byte();
            break;
        }
        default:
            if (runParent)
            {
                // The host closes its window first: the module's window
                // inside goes with it, and still counts as the object's.
                DestroyWindow(runParent);
                runParent = nullptr;
            }
            else
                runParent = makeParent(WS_POPUP | WS_VISIBLE, -20000, -19000, nullptr);
            break;
        }
    }

    void make(Slot& slot)
    {
        if (slot.object)
            return;
        slot.level = input.byte() % 2 == 0;
        void* unknown = nullptr;
        check(MP_GetFactory(&unknown) == gmpi::MpResultOk && unknown, "MP_GetFactory gave no factory");
        void* factory = nullptr;
        check(static_cast<gmpi::IMpUnknown*>(unknown)->queryInterface(gmpi::MP_IID_FACTORY2, &factory) ==
                  gmpi::MpResultOk,
              "the factory does not answer IMpFactory2");
        void* made = nullptr;
        const char16_t* id = slot.level ? u"Orvik-GDI Level" : u"Fuzz-Windowed Drawing";
        check(static_cast<gmpi::IMpFactory2*>(factory)->createInstance2(id, 2, &made) == gmpi::MpResultOk && made,
              "the factory made no windowed drawing object");
        slot.object = static_cast<gmpi::IMpUnknown*>(made);
        slot.pins = ask<gmpi::IMpUserInterface>(slot.object, gmpi::MP_IID_GUI_PLUGIN);
        slot.initialization = ask<gmpi::IMpLegacyInitialization>(slot.object, gmpi::MP_IID_LEGACY_INITIALIZATION);
        slot.windowed = ask<IMpGraphicsWinGdi>(slot.object, gmpi::MP_IID_GRAPHICS_WIN_GDI);
        slot.bounds = MpRect{0, 0, 0, 0};
        slot.window = nullptr;
        slot.closed = nullptr;
        slot.host.values.clear();
    }

    void release(Slot& slot, bool closeFirst)
    {
        // The contract: destroyChildWindow before the last release; a host
        // that forgets it has the object close its window itself.
        if (closeFirst)
            close(slot);
        gmpi::IMpUnknown* object = slot.object;
        for (gmpi::IMpUnknown* held : {static_cast<gmpi::IMpUnknown*>(slot.pins),
                                       static_cast<gmpi::IMpUnknown*>(slot.initialization),
                                       static_cast<gmpi::IMpUnknown*>(slot.windowed)})
            check(held->release() >= 1, "a release of a queried interface ended the object");
        slot.object = nullptr;
        slot.pins = nullptr;
        slot.initialization = nullptr;
        slot.windowed = nullptr;
        slot.window = nullptr;
        slot.closed = nullptr;
        slot.opening = false;
        slot.host.values.clear();
        // No call reaches an object from inside its own last release: its
        // window closing there is not heard by the parents.
        const bool wasReentering = parentsReenter;
        parentsReenter = false;
        check(object->release() == 0, "the last release did not destroy the object");
        parentsReenter = wasReentering;
    }

    void attach(Slot& slot)
    {
        if (!slot.object)
            return;
        const uint8_t how = input.byte();
        Host& host = slot.host;
        host.offersUiHost = how % 11 != 1;
        host.offersWindowHost = how % 11 != 2;
        host.offersWindowHost2 = how % 11 != 3;
        host.queryAnswer = how & 0x80 ? gmpi::MpResultFail : (how & 0x40 ? gmpi::MpResultUnsupported : gmpi::MpResultOk);
        const bool none = how % 11 == 4;
        const int32_t answer = slot.initialization->attachHost(none ? nullptr : host.object());
        check(isResultCode(answer), "attachHost answered something other than a result code");
        const bool missing = none || !host.offersUiHost || !host.offersWindowHost ||
                             (!slot.level && !host.offersWindowHost2);
        check(answer == (missing ? gmpi::MpResultFail : host.queryAnswer),
              "attachHost answered other than a missing interface's failure or the last query's code");
    }

    void askSize(Slot& slot)
    {
        if (!slot.object)
            return;
        const MpSize suggested{input.int32(), input.int32()};
        MpSize answered{-1, -1};
        const bool none = input.byte() % 11 == 0;
        const int32_t answer = slot.windowed->desiredSize(suggested, none ? nullptr : &answered);
        check(answer == (none ? gmpi::MpResultFail : gmpi::MpResultOk), "desiredSize answered a wrong code");
        if (!none)
            check(answered.width >= 15 && answered.width <= 100 && answered.height >= 15 && answered.height <= 100,
                  "desiredSize answered a size outside 15 to 100");
    }

    void place(Slot& slot)
    {
        if (!slot.object)
            return;
        const uint8_t kind = input.byte();
        if (kind % 4 == 0)
            slot.bounds = MpRect{input.int32(), input.int32(), input.int32(), input.int32()};
        else
        {
            const int32_t top = static_cast<int8_t>(input.byte()), left = static_cast<int8_t>(input.byte());
            slot.bounds = MpRect{top, top + input.byte(), left, left + input.byte()};
        }
        check(slot.windowed->setBounds(slot.bounds) == gmpi::MpResultOk, "setBounds refused a rectangle");
    }

    HWND parentFor(Slot& slot, uint8_t which)
    {
        switch (which % 9)
        {
        case 0:
        case 1: return parents.hidden;
        case 2: return parents.offScreen;
        case 3: return parents.messageOnly;
        case 4: return HWND_MESSAGE;
        case 5: return runParent ? runParent : parents.offScreen;
        case 6: return nullptr;
        case 7: return gone;
        default: {
            const Slot& other = slots[&slot == &slots[0] ? 1 : 0];
            return other.window ? other.window : parents.hidden;
        }
        }
    }

    void open(Slot& slot)
    {
        if (!slot.object)
            return;
        const uint8_t how = input.byte();
        const HWND parent = parentFor(slot, how);
        const bool noOut = how >= 0xF0;
        const uint8_t styles = behaviour.styles % 8;
        // One window per object: one it holds, or one it is opening (a
        // parent may call from inside the system's creation of it).
        const bool refused = slot.window != nullptr || slot.opening;
        const HWND held = slot.window;
        const MpRect placed = slot.bounds; // a nested setBounds is for the next window
        HWND window = reinterpret_cast<HWND>(1); // must be overwritten
        slot.opening = !refused;
        const int32_t answer = slot.windowed->createChildWindow(parent, noOut ? nullptr : &window);
        if (!refused)
            slot.opening = false;
        check(isResultCode(answer), "createChildWindow answered something other than a result code");
        if (refused)
        {
            check(answer == gmpi::MpResultFail && (noOut || window == nullptr),
                  "a second createChildWindow while a window was open was not refused with a null handle");
            if (held && IsWindow(held))
                check(GetWindowLongPtrW(held, GWLP_USERDATA) != 0,
                      "a refused second window took the first window from its object");
            return;
        }
        const bool childStyles = slot.level || (styles != 4 && styles != 5 && styles != 7);
        const bool parentLive = parent == HWND_MESSAGE || (parent != nullptr && IsWindow(parent));
        const bool stylesRaise = !slot.level && styles == 7;
        if (answer != gmpi::MpResultOk)
        {
            check(noOut || window == nullptr, "a refused createChildWindow left a handle");
            check(!(childStyles && parentLive && !stylesRaise),
                  "createChildWindow refused a window under a live parent");
            return;
        }
        check(!stylesRaise, "createChildWindow answered MpResultOk when the window's styles raised");
        // Without an out handle the host finds the window as any program
        // would: the one of the class that no object held before.
        if (noOut)
            window = windowOf(slot, parent);
        check(window != nullptr, "createChildWindow answered MpResultOk and no window is there");
        slot.window = window;
        check(IsWindow(window) && ofTheClass(window), "createChildWindow answered a handle that is not its window");
        if (GetParent(window) == nullptr)
            parentlessWindow = true;
        if (childStyles && parent != HWND_MESSAGE && parent != parents.messageOnly)
        {
            check(sameWindow(GetParent(window), parent), "the window opened inside another parent than the one given");
            const int64_t width = static_cast<int64_t>(placed.right) - placed.left;
            const int64_t height = static_cast<int64_t>(placed.bottom) - placed.top;
            if (width >= 0 && width <= 2000 && height >= 0 && height <= 2000)
            {
                RECT client{};
                GetClientRect(window, &client);
                check(client.right - client.left == width && client.bottom - client.top == height,
                      "the window's size is not the one setBounds gave");
            }
        }
    }

    // The window of the class under the parent (or at the top) that names
    // the slot's object.
    HWND windowOf(const Slot& slot, HWND parent)
    {
        const auto object = reinterpret_cast<LONG_PTR>(static_cast<MpGuiWindowsGfxBase*>(slot.windowed));
        for (HWND within : {parent == HWND_MESSAGE ? HWND_MESSAGE : parent, HWND(nullptr), HWND_MESSAGE})
            for (HWND window = FindWindowExW(within, nullptr, className(), nullptr); window != nullptr;
                 window = FindWindowExW(within, window, className(), nullptr))
                if (ofTheClass(window) && GetWindowLongPtrW(window, GWLP_USERDATA) == object)
                    return window;
        return nullptr;
    }

    void close(Slot& slot)
    {
        if (!slot.object)
            return;
        // The object lets its window go: from inside the call (a parent
        // that hears of the closing) it may open another.
        const HWND window = slot.window;
        slot.window = nullptr;
        if (window)
            slot.closed = window;
        check(slot.windowed->destroyChildWindow() == gmpi::MpResultOk, "destroyChildWindow did not answer MpResultOk");
        if (window)
            check(!IsWindow(window) || !ofTheClass(window), "the window destroyChildWindow closed is still there");
    }

    void message(Slot& slot)
    {
        const uint8_t how = input.byte();
        const HWND window = how & 0x80 ? slot.closed : slot.window;
        if (window == nullptr)
            return;
        static constexpr UINT kinds[] = {WM_PAINT,     WM_LBUTTONDOWN, WM_LBUTTONUP,     WM_MOUSEMOVE,
                                         WM_MOUSEMOVE, WM_TIMER,       WM_CLOSE,         WM_SIZE,
                                         WM_ERASEBKGND, WM_SETCURSOR,  WM_CAPTURECHANGED, WM_NCHITTEST,
                                         WM_USER};
        const UINT kind = kinds[how % std::size(kinds)] + (how % std::size(kinds) == 12 ? input.byte() : 0);
        const auto wParam = static_cast<WPARAM>(anyWord());
        const auto lParam = static_cast<LPARAM>(anyWord());
        if (how & 0x40)
        {
            PostMessageW(window, kind, wParam, lParam);
            return;
        }
        const LRESULT answer = SendMessageW(window, kind, wParam, lParam);
        (void)answer;
        if (!slot.object || slot.window != window || !IsWindow(window))
            return;
        if (kind == WM_LBUTTONUP && slot.level)
            check(!sameWindow(GetCapture(), window), "the level control kept the mouse capture after the button was let go");
        for (int32_t value : slot.host.values)
            check(!slot.level || (value >= 0 && value <= 100), "the level control sent a level outside 0 to 100");
    }

    // WPARAM or LPARAM: small values, 16-bit halves at their limits, any.
    uint64_t anyWord()
    {
        const uint8_t kind = input.byte();
        switch (kind % 6)
        {
        case 0: return kind >> 3;
        case 1: return 0xFFFFFFFFu;
        case 2: return 0x80008000u;
        case 3: return (static_cast<uint64_t>(static_cast<uint32_t>(input.int32())) << 32) |
                       static_cast<uint32_t>(input.int32());
        case 4: return static_cast<uint64_t>(static_cast<int64_t>(input.int32()));
        default: return static_cast<uint32_t>(input.byte()) | (static_cast<uint32_t>(input.byte()) << 16);
        }
    }

    void pinValue(Slot& slot)
    {
        if (!slot.object)
            return;
        const uint8_t which = input.byte();
        const int32_t pin = which < 200 ? which % 2 : input.int32();
        const std::vector<uint8_t> bytes = input.bytes(12);
        const int32_t count = which % 5 == 4 ? -1 : static_cast<int32_t>(bytes.size());
        const int32_t received = slot.pins->receivePinValue(pin, 0, count, bytes.empty() ? nullptr : bytes.data());
        const int32_t updated = slot.pins->onPinUpdate(pin, 0);
        check(isResultCode(received) && isResultCode(updated), "a pin call answered something other than a result code");
        if (count < 0)
            check(received == gmpi::MpResultFail, "a value with a negative byte count was taken");
    }

    // A host's message loop for a moment: what is posted, system paints of
    // the slot's window when it can be seen, timers.
    void pump(Slot& slot)
    {
        if (slot.window && IsWindow(slot.window) && input.byte() % 2 == 0)
            RedrawWindow(slot.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pump();
    }

    void pump()
    {
        MSG message;
        for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
        {
            if (message.message == WM_QUIT)
            {
                quitSeen = true;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // The count is what the objects hold, and the class lives exactly as
    // long as a window is counted.
    void checkCounts()
    {
        int32_t held = 0;
        for (const Slot& slot : slots)
            held += slot.window != nullptr;
        check(MpGuiWindowsGfxBase::openWindows() == held, "the count of open windows is not what the objects hold");
        check(classRegistered() == (held > 0), "\"DefaultMpWClass\" is registered while no window is counted, or not while one is");
    }
};

int32_t MP_STDCALL Host::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    check(size >= 0 && (size == 0 || data), "the object sent a value with a wrong count or no bytes");
    if (pinIndex == 0 && size == 4)
    {
        int32_t value;
        std::memcpy(&value, data, 4);
        values.push_back(value);
    }
    if (run && run->reentering())
        run->nestedStep();
    return writeAnswer;
}

LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PARENTNOTIFY && activeRun)
        activeRun->parentNotified();
    return DefWindowProcW(window, message, wParam, lParam);
}

int gdiObjects()
{
    return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeParents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        const int gdiBefore = gdiObjects();
        ByteReader input(data, size);
        behaviour = Behaviour{input.byte(), input.byte()};
        Run run(input);
        activeRun = &run;
        run.play();
        run.finish();
        activeRun = nullptr;
        check(gdiObjects() == gdiBefore, "GDI objects were left behind");
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "windowed drawing fuzzer: exception: %s\n", error.what());
        std::abort();
    }
    return 0;
}
