/*
 * Checks how a module's object handles a native window of its own: the size it asks for, opening
 * inside a parent, painting and mouse input, closing, and two objects side by side. The opens step
 * stores the window that messages and closes then work on, so it must have succeeded before them.
 * Calls into the module go through ModuleCalls, and what is wrong is reported to the Check.
 * ModuleWindows and the window class remembered from the first window let the later steps tell
 * what the module has left open or registered.
 */
#include "validate/WindowedDrawing.h"

// Win32 first, through the framework's one include of it.
#include "HostWindow.h"

#include <algorithm>
#include <vector>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/ResultText.h>
#include "validate/Checks.h"
#include "validate/ClassUnderTest.h"
#include "validate/ModuleCalls.h"
#include "validate/ModuleUnderTest.h"

namespace module_host::validate
{
namespace
{
std::string sizeText(MpSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                        nullptr);
    return bytes;
}

// The loaded module that address lies in (its count unchanged).
HMODULE moduleAt(const void* address)
{
    HMODULE module = nullptr;
    // With the from-address flag the second argument is an address, not a name; the cast only fits
    // the signature. The result stays null if no module contains the address.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

// Where a window sits in its parent's client area.
struct Placement
{
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;

    bool operator==(const Placement&) const = default;
};

Placement placementIn(HWND window, HWND parent)
{
    RECT outline{};
    GetWindowRect(window, &outline);
    // The rectangle is passed as two points, its corners, and moved from screen to parent
    // coordinates. If the parent's client area begins at 300,200 on the screen, a window from
    // 320,210 to 520,310 becomes (20, 10) 200x100.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&outline), 2);
    return {outline.left, outline.top, outline.right - outline.left, outline.bottom - outline.top};
}

std::string placementText(const Placement& at)
{
    return "(" + std::to_string(at.left) + ", " + std::to_string(at.top) + ") " + std::to_string(at.width) + "x" +
           std::to_string(at.height);
}

// The windows of this thread, top-level ones and all their descendants, that
// the module made: created under its instance or of a class it registered.
class ModuleWindows
{
public:
    // The search runs once, in the constructor, and found() is a snapshot of that moment. To see
    // later changes a new ModuleWindows is made, as closes does before and after a call.
    explicit ModuleWindows(HMODULE module) : module(module)
    {
        EnumThreadWindows(GetCurrentThreadId(), &ModuleWindows::visitTopLevel, reinterpret_cast<LPARAM>(this));
    }

    const std::vector<HWND>& found() const { return windows; }

private:
    static BOOL CALLBACK visitTopLevel(HWND window, LPARAM search)
    {
        auto* self = reinterpret_cast<ModuleWindows*>(search);
        self->consider(window);
        // EnumChildWindows goes through all levels of descendants by itself, so visitChild does
        // not search further. The same search pointer is passed on, and both callbacks add to one
        // list.
        EnumChildWindows(window, &ModuleWindows::visitChild, search);
        return TRUE;
    }

    static BOOL CALLBACK visitChild(HWND window, LPARAM search)
    {
        reinterpret_cast<ModuleWindows*>(search)->consider(window);
        return TRUE;
    }

    void consider(HWND window)
    {
        const auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
        const auto classModule = reinterpret_cast<HMODULE>(GetClassLongPtrW(window, GCLP_HMODULE));
        // Either match is enough: a system control that the module created carries only its
        // instance, and a window of the module's class created under another instance carries only
        // its class.
        if (instance == module || classModule == module)
            windows.push_back(window);
    }

    HMODULE module;
    std::vector<HWND> windows;
};

const char* plural(size_t count, const char* one, const char* many)
{
    return count == 1 ? one : many;
}

constexpr int32_t ok = gmpi::MpResultOk;

// The object's window is hidden, so the system paints nothing of its own
// accord: after the update the host asks for, the paint message is sent.
void paint(ModuleCalls& calls, HWND window)
{
    calls.plain("the window painted (RedrawWindow, UpdateWindow, WM_PAINT)", [&] {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        UpdateWindow(window);
        SendMessageW(window, WM_PAINT, 0, 0);
        pumpMessages();
    });
}

std::string gestureText(LeftButton action, int32_t x, int32_t y)
{
    // Indexed by the value of LeftButton, so the names must keep the order of its values.
    static const char* const names[] = {"WM_LBUTTONDOWN", "WM_MOUSEMOVE", "WM_LBUTTONUP"};
    return std::string(names[static_cast<int>(action)]) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
           ")";
}

// The input is sent to the window directly, then whatever messages it posted are handled within
// the same recorded call, so that their effects count towards this gesture.
void gesture(ModuleCalls& calls, HWND window, LeftButton action, int32_t x, int32_t y)
{
    calls.plain(gestureText(action, x, y), [&] {
        sendLeftButton(window, action, x, y);
        pumpMessages();
    });
}

// One more object of the class, with a window of its own.
struct SecondObject
{
    std::unique_ptr<GuiUnderTest> gui;
    IMpGraphicsWinGdi* graphics = nullptr;
    HWND window = nullptr;
};

class WindowsOnWindows final : public WindowedDrawing
{
public:
    WindowsOnWindows(ModuleCalls& calls, ClassUnderTest& tested, IMpGraphicsWinGdi* graphics)
        : calls(calls), tested(tested), graphics(graphics), module(moduleAt(*reinterpret_cast<void**>(graphics)))
    {
    }

    ~WindowsOnWindows() override
    {
        // Destroying the parent would send the module's windows still in it
        // their last messages, perhaps for objects already deleted: then the
        // parent is left to the end of the process.
        if (parent && !ModuleWindows(module).found().empty())
            static_cast<void>(parent.release());
    }

    void size(Check& check, int level) override
    {
        // Sizes of zero and below are offered too: whatever the suggestion, an answer of success
        // must name a size of at least 1x1.
        const MpSize suggestions[] = {{100, 100}, {50, 50}, {10, 500}, {500, 10},
                                      {1, 1},     {0, 0},   {-3, 15},  {-5, -5}};
        for (const MpSize suggested : suggestions)
        {
            const std::string what = "desiredSize(" + sizeText(suggested) + ")";
            // Starts at -1x-1, so an object that answers success without writing a size fails the
            // check below.
            MpSize wanted{-1, -1};
            const int32_t answer = calls.result(what, [&] { return graphics->desiredSize(suggested, &wanted); });
            check.expectResult(what, answer, ok);
            if (answer == ok && (wanted.width < 1 || wanted.height < 1))
                check.fail(what + " answered the size " + sizeText(wanted) +
                           ": a window needs at least a pixel on each side");
        }
        // From level 2 on, a null pointer for the answer is tried as well, and the object has to
        // reply MpResultFail.
        if (level >= 2)
            check.expectResult("desiredSize with no room for the answer",
                               calls.result("desiredSize(100x100, null)",
                                            [&] { return graphics->desiredSize(MpSize{100, 100}, nullptr); }),
                               gmpi::MpResultFail);
    }

    bool opens(Check& check) override
    {
        const HWND into = parentWindow(check);
        if (!into)
            return false;
        MpRect given;
        given.top = 10;
        given.bottom = 110;
        given.left = 20;
        given.right = 220;
        const std::string placing = "setBounds(top 10, bottom 110, left 20, right 220)";
        // The bounds are set before the window exists, since the placement check below expects
        // createChildWindow to apply them.
        check.expectResult(placing, calls.result(placing, [&] { return graphics->setBounds(given); }), ok);
        HWND opened = nullptr;
        const int32_t answer = calls.result("createChildWindow(the validator's window)",
                                            [&] { return graphics->createChildWindow(into, &opened); });
        // An error code with no handle ends the test here. An error code that still came with a
        // handle is reported, and the test goes on with that window.
        if (!check.expectResult("createChildWindow", answer, ok) && !opened)
            return false;
        if (!opened || !IsWindow(opened))
        {
            check.fail(std::string("createChildWindow answered MpResultOk with ") +
                       (opened ? "a handle that names no window" : "no window handle"));
            return false;
        }
        // From here messages and closes have a window to work on, even if its style or placement
        // turns out wrong.
        window = opened;
        learnClass(window);
        const bool child = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0;
        // GetAncestor answers the desktop for a top-level window. This still returns true, because
        // a window is open and can be painted, clicked and closed; only the placement check is
        // passed over.
        if (!child || GetAncestor(window, GA_PARENT) != into)
        {
            check.fail("createChildWindow opened a top-level window, not a child of the window it was given: the "
                       "host's window neither holds nor moves it");
            return true;
        }
        const Placement at = placementIn(window, into);
        // Left 20 and top 10 as given, width 220 - 20 = 200 and height 110 - 10 = 100.
        const Placement expected{20, 10, 200, 100};
        if (!(at == expected))
            check.fail("createChildWindow after " + placing + " placed its window at " + placementText(at) +
                       ", not at " + placementText(expected));
        return true;
    }

    void messages(Check& check) override
    {
        paint(calls, window);
        struct Gesture
        {
            LeftButton action;
            int32_t x;
            int32_t y;
        };
        // The first press is dragged out of the 200x100 window, to -1,-1 and then 500,500, and
        // released out there, where a window sees the mouse only if it took the capture.
        const Gesture gestures[] = {
            {LeftButton::Down, 50, 50}, {LeftButton::Move, 60, 20}, {LeftButton::Move, -1, -1},
            {LeftButton::Move, 500, 500}, {LeftButton::Up, 500, 500}, {LeftButton::Down, 10, 10},
            {LeftButton::Up, 10, 10}, {LeftButton::Up, 30, 30}, // a release without a press
        };
        bool told = false;
        for (const Gesture& each : gestures)
        {
            gesture(calls, window, each.action, each.x, each.y);
            // Capture is legitimate while the button is down, so it is judged after a release
            // only, and only if this very window holds it.
            if (each.action != LeftButton::Up || GetCapture() != window)
                continue;
            if (!told)
                check.fail(gestureText(each.action, each.x, each.y) +
                           ": the window still holds the mouse capture after the button was released (GetCapture "
                           "answers it): the host's other windows get no mouse input from then on");
            // The failure is reported once, but the capture is taken back after each release, so
            // the next gesture starts without it.
            told = true;
            calls.plain("ReleaseCapture (by the host)", [] { ReleaseCapture(); });
        }
        if (!IsWindow(window))
            check.fail("the window closed itself while it was painted and clicked");
    }

    void closes(Check& check) override
    {
        check.expectResult("destroyChildWindow()",
                           calls.result("destroyChildWindow()", [&] { return graphics->destroyChildWindow(); }), ok);
        if (IsWindow(window))
            check.fail("destroyChildWindow() left its window open (IsWindow answers true): the host's window keeps a "
                       "window whose object the host is about to release");
        // Taken after the first close, so the comparison shows only what the second, needless call
        // does. That call must also answer success.
        const std::vector<HWND> before = ModuleWindows(module).found();
        check.expectResult("destroyChildWindow() with no window open",
                           calls.result("destroyChildWindow() again", [&] { return graphics->destroyChildWindow(); }),
                           ok);
        if (ModuleWindows(module).found() != before)
            check.fail("destroyChildWindow() with no window open changed the module's windows");
    }

    void twoObjects(Check& check) override
    {
        const HWND into = parentWindow(check);
        if (!into)
            return;
        // Another window of the module's still open keeps the class registered
        // rightly: the class is judged only when these two are all there is.
        const bool aloneAtStart = ModuleWindows(module).found().empty();
        SecondObject objects[2];
        for (int i = 0; i < 2; ++i)
            if (!open(check, into, objects[i], i))
            {
                giveBack(objects);
                return;
            }

        const std::string first = "the first of two objects: destroyChildWindow()";
        // Only the first is closed here. The second must keep its window and still take paint and
        // mouse messages, which fails if, for example, the class goes away with the first window.
        check.expectResult(first, calls.result(first, [&] { return objects[0].graphics->destroyChildWindow(); }), ok);
        if (IsWindow(objects[0].window))
            check.fail(first + " left its window open");
        if (!IsWindow(objects[1].window))
            check.fail(first + " closed the second object's window as well");
        else
        {
            // The other keeps working.
            paint(calls, objects[1].window);
            gesture(calls, objects[1].window, LeftButton::Down, 20, 20);
            gesture(calls, objects[1].window, LeftButton::Up, 20, 20);
            if (!IsWindow(objects[1].window))
                check.fail("the second window closed itself once the first object's window had closed");
        }
        const std::string second = "the second of two objects: destroyChildWindow()";
        check.expectResult(second, calls.result(second, [&] { return objects[1].graphics->destroyChildWindow(); }),
                           ok);
        if (IsWindow(objects[1].window))
            check.fail(second + " left its window open");
        // Both objects are released before leftovers are counted, since a module may clean up as
        // late as in its last release.
        giveBack(objects);

        const std::string left = leftOver(aloneAtStart);
        if (!left.empty())
            check.fail("after two objects closed their windows and were released " + left);
    }

    std::string leftBehind() override { return leftOver(true); }

private:
    // Made at the first request and then shared by opens and twoObjects. If it cannot be made, the
    // check is skipped rather than failed, as the module is not at fault, and the next request
    // tries again.
    HWND parentWindow(Check& check)
    {
        if (!parent)
        {
            try
            {
                parent = std::make_unique<HostFrame>(MpSize{400, 300}, L"module-host validate");
            }
            catch (const HostError& error)
            {
                check.skip(std::string("the validator could not open its parent window: ") + error.what());
                return nullptr;
            }
        }
        return parent->handle;
    }

    // The class of the module's first window, and the module that registered it.
    void learnClass(HWND opened)
    {
        // Only the first window is remembered; later calls change nothing once a name is stored.
        if (!className.empty())
            return;
        // A class name has at most 256 characters, and one more place is for the terminator. If
        // the call fails, the name stays empty, and classRegistered then answers false.
        wchar_t name[257] = {};
        const int length = GetClassNameW(opened, name, 257);
        className.assign(name, static_cast<size_t>(length > 0 ? length : 0));
        classModule = reinterpret_cast<HINSTANCE>(GetClassLongPtrW(opened, GCLP_HMODULE));
    }

    bool classRegistered() const
    {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        // The class is looked up under the module that registered it, because the same name can
        // exist in several modules. cbSize has to be set before the call.
        return !className.empty() && GetClassInfoExW(classModule, className.c_str(), &description) != 0;
    }

    // "2 windows of the module remain open on the thread; its window class
    // ... is still registered", or empty.
    std::string leftOver(bool judgeClass) const
    {
        std::string text;
        const size_t open = ModuleWindows(module).found().size();
        if (open > 0)
            text = std::to_string(open) + plural(open, " window", " windows") + " of the module " +
                   plural(open, "remains", "remain") + " open on the thread";
        if (judgeClass && classRegistered())
            text += (text.empty() ? "" : "; ") + std::string("its window class \"") + utf8(className) +
                    "\" is still registered";
        return text;
    }

    bool open(Check& check, HWND into, SecondObject& object, int index)
    {
        const std::string which = index == 0 ? "the first of two objects" : "the second of two objects";
        std::string problem;
        object.gui = tested.createAttached(problem);
        if (!object.gui)
        {
            check.fail(which + " could not be made: " + problem);
            return false;
        }
        void* answered = nullptr;
        // A successful query hands over a counted reference, which giveBack releases; the answer
        // code is not judged, only whether a pointer came back.
        calls.result(which + ": queryInterface(IMpGraphicsWinGdi)", [&] {
            return object.gui->primary()->queryInterface(gmpi::MP_IID_GRAPHICS_WIN_GDI, &answered);
        });
        object.graphics = static_cast<IMpGraphicsWinGdi*>(answered);
        if (!object.graphics)
        {
            check.fail(which + " answers no IMpGraphicsWinGdi, though the object before it did");
            return false;
        }
        MpRect given;
        given.top = 0;
        given.bottom = 60;
        // The two windows lie side by side without touching: index 0 spans 10 to 90 and index 1
        // spans 110 to 190, both within the parent's 400.
        given.left = 10 + 100 * index;
        given.right = given.left + 80;
        calls.result(which + ": setBounds", [&] { return object.graphics->setBounds(given); });
        const std::string what = which + ": createChildWindow(the validator's window)";
        const int32_t answer =
            calls.result(what, [&] { return object.graphics->createChildWindow(into, &object.window); });
        if (!check.expectResult(what, answer, ok) || !object.window || !IsWindow(object.window))
        {
            // expectResult has already reported an error code, so this adds a failure only when
            // the code was success but no window came with it.
            if (answer == ok)
                check.fail(what + " answered MpResultOk with no window");
            return false;
        }
        learnClass(object.window);
        return true;
    }

    // The graphics reference goes back before the object's own references, while the object is
    // still held. The pointers are cleared afterwards, so a second call would do nothing.
    void giveBack(SecondObject (&objects)[2])
    {
        for (SecondObject& object : objects)
        {
            if (object.graphics)
                calls.count("IMpGraphicsWinGdi.release", [&] { return object.graphics->release(); });
            object.graphics = nullptr;
            if (object.gui)
                object.gui->releaseAll();
            object.gui.reset();
        }
    }

    ModuleCalls& calls;
    ClassUnderTest& tested;
    // Borrowed: this class calls it but does not release it, so the caller must keep it alive for
    // as long as the checks run.
    IMpGraphicsWinGdi* graphics;
    HMODULE module;
    std::unique_ptr<HostFrame> parent;
    HWND window = nullptr; // the object's window, once opened
    std::wstring className;
    HINSTANCE classModule = nullptr;
};
} // namespace

std::unique_ptr<WindowedDrawing> windowedDrawing(ModuleCalls& calls, ClassUnderTest& tested,
                                                 gmpi::IMpUnknown* graphics, std::string&)
{
    // The cast is not checked at run time, so graphics must really be an IMpGraphicsWinGdi. The
    // unnamed string is left untouched.
    return std::make_unique<WindowsOnWindows>(calls, tested, static_cast<IMpGraphicsWinGdi*>(graphics));
}
} // namespace module_host::validate
