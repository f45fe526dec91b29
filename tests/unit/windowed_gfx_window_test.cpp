// The windowed drawing bases' windows, against the recording Win32 stand-in:
// placement and styles, class registration by the first window and
// unregistration with the last, the window procedure and message routing,
// mouse coordinates, and closing a window with its object.
// (On Windows the same behaviour is checked against real windows.)

#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <mpsdk/gfx/ModuleInstance.h>
#include "gfx_test_objects.h"
#include "support/TableCall.h"

using gfx_test::HandlerCall;
using gfx_test::LegacyWindowGui;
using gfx_test::ModernWindowGui;
using gfx_test::close;
using gfx_test::open;
using gfx_test::requestWindow;
using testing_host::callAt;
namespace standIn = win32_stand_in;

namespace
{
const std::u16string className = u"DefaultMpWClass";

bool classRegistered()
{
    return standIn::findClass(className, standIn::moduleInstance()) != nullptr;
}

// Packs a position as mouse messages carry it, x in the low 16 bits and y in the next 16: point(3,
// 4) gives 0x00040003. y is widened to an unsigned 32-bit value first, so shifting 0x8000 or more
// does not run into a sign bit.
LPARAM point(uint16_t x, uint16_t y)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | x);
}
} // namespace

class WindowedGfxWindow : public ::testing::Test
{
protected:
    // The reset has to come first: it empties the window list, and a host window made before it
    // would be lost.
    void SetUp() override
    {
        standIn::reset();
        parent = standIn::makeHostWindow();
    }
    // Catches a test that leaves a window counted. The count is shared by both bases, so a
    // leftover would keep the next test's window from being the first, the one that registers the
    // class.
    void TearDown() override { EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 0); }

    HWND parent = nullptr;
};

// Relies on the default bounds of the open helper. The resulting position (20, 10) and size 200 by
// 100 are four different numbers, so swapped axes, or a right or bottom edge used as a size, would
// show.
TEST_F(WindowedGfxWindow, OpensAChildWindowPlacedFromTheBounds)
{
    ModernWindowGui gui;
    const HWND window = open(gui, parent);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(gui.windowHandle, window);

    const standIn::Window* made = standIn::findWindow(window);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent, parent);
    EXPECT_EQ(made->className, className);
    EXPECT_EQ(made->instance, standIn::moduleInstance());
    EXPECT_EQ(made->style, WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(made->extendedStyle, 0u);
    EXPECT_EQ(made->x, 20);
    EXPECT_EQ(made->y, 10);
    EXPECT_EQ(made->width, 200);
    EXPECT_EQ(made->height, 100);
    // The window names its object, as the base part the procedure expects.
    EXPECT_EQ(made->userData, reinterpret_cast<LONG_PTR>(static_cast<MpGuiWindowsGfxBase*>(&gui)));
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 1);

    // New bounds do not move an open window.
    callAt<int32_t>(static_cast<IMpGraphicsWinGdi*>(&gui), testing_host::positions::graphicsWinGdi::setBounds,
                    MpRect{0, 5, 0, 5});
    EXPECT_EQ(standIn::findWindow(window)->width, 200);
    EXPECT_EQ(close(gui), gmpi::MpResultOk);
}

// The styles callback replaces the default styles and does not add to them.
TEST_F(WindowedGfxWindow, ChosenStylesAreUsed)
{
    LegacyWindowGui gui;
    gui.styles = [](uint32_t& style, uint32_t& extended) {
        // Both values arrive as zero, so whatever the callback leaves out is absent: without
        // WS_VISIBLE here, the window gets WS_CHILD alone.
        EXPECT_EQ(style, 0u);
        EXPECT_EQ(extended, 0u);
        style = WS_CHILD;
        extended = 0x20;
    };
    const standIn::Window* made = standIn::findWindow(open(gui, parent));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->style, WS_CHILD);
    EXPECT_EQ(made->extendedStyle, 0x20u);
    close(gui);
}

TEST_F(WindowedGfxWindow, DescribesTheClassOnceWithOnlyItsFields)
{
    LegacyWindowGui gui;
    open(gui, parent);
    const standIn::RegisteredClass* registered = standIn::findClass(className, standIn::moduleInstance());
    ASSERT_NE(registered, nullptr);
    const WNDCLASSEXW& description = registered->description;
    EXPECT_EQ(description.cbSize, sizeof(WNDCLASSEXW));
    // With 8-byte pointers the structure holds four 4-byte numbers and eight pointers or handles:
    // 16 + 64 = 80 bytes, with no padding.
    if (sizeof(void*) == 8)
    {
        EXPECT_EQ(description.cbSize, 80u);
    }
    EXPECT_EQ(description.style, 3u);
    EXPECT_NE(description.lpfnWndProc, nullptr);
    EXPECT_EQ(description.hInstance, standIn::moduleInstance());
    EXPECT_EQ(description.hCursor, standIn::arrowCursor());
    EXPECT_EQ(description.cbClsExtra, 0);
    EXPECT_EQ(description.cbWndExtra, 0);
    // Fields the base has no value for must be null, since the whole structure is handed over and
    // stray contents would be taken as handles.
    EXPECT_EQ(description.hIcon, nullptr);
    EXPECT_EQ(description.hIconSm, nullptr);
    EXPECT_EQ(description.hbrBackground, nullptr);
    EXPECT_EQ(description.lpszMenuName, nullptr);
    close(gui);

    // The module finds its own instance from an address inside it, leaving
    // its reference count alone.
    ASSERT_FALSE(standIn::state().moduleLookups.empty());
    for (DWORD flags : standIn::state().moduleLookups)
        EXPECT_EQ(flags, GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
}

// Follows the shared count through 1, 2, 1, 0 and 1 again. Registration goes with the step from 0
// to 1, unregistration with the step back to 0, whichever object makes that step.
TEST_F(WindowedGfxWindow, FirstWindowRegistersTheClassAndLastUnregistersIt)
{
    LegacyWindowGui first;
    ModernWindowGui second;
    first.classStyle = 0x20; // the first opener's description decides
    second.classStyle = 0x40;

    open(first, parent);
    EXPECT_TRUE(classRegistered());
    open(second, parent, {0, 10, 0, 10});
    // Counts attempts, not successes: the second window must not even try to register.
    EXPECT_EQ(standIn::state().registerCalls, 1);
    EXPECT_EQ(first.registrations + second.registrations, 1);
    // The second object's 0x40 is not used, because its window joins the class already registered.
    EXPECT_EQ(standIn::findClass(className, standIn::moduleInstance())->description.style, 0x20u);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 2);

    close(first);
    EXPECT_TRUE(classRegistered());
    // No attempt is made while another window is open, although the object that registered the
    // class has closed its own.
    EXPECT_EQ(standIn::state().unregisterCalls, 0);
    close(first); // no window: nothing
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 1);

    close(second); // the last window: its object unregisters
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(first.unregistrations, 0);
    EXPECT_EQ(second.unregistrations, 1);
    EXPECT_EQ(standIn::state().successfulUnregistrations, 1);

    // The next window registers the class again.
    open(first, parent);
    // This counter only grows until the next reset, so 2 means the class was registered anew after
    // its removal.
    EXPECT_EQ(standIn::state().successfulRegistrations, 2);
    close(first);
}

// One object holds at most one window. A refused second request must leave the first window, its
// handle and its link to the object as they were.
TEST_F(WindowedGfxWindow, ASecondWindowIsRefusedAndTheFirstKeepsWorking)
{
    int destroyed = 0;
    auto* gui = new ModernWindowGui(&destroyed);
    const HWND first = open(*gui, parent);
    gfx_test::expectSecondWindowRefused(*gui, parent, first);
    // The host window does not count here, because makeHostWindow adds it to the window list
    // without logging a creation.
    EXPECT_EQ(standIn::state().createCalls.size(), 1u); // no second window was made

    // The first window still reaches its object.
    EXPECT_EQ(standIn::sendMessage(first, WM_TIMER, 0, 0), 1);
    EXPECT_EQ(gui->calls.size(), 1u);

    // Released with the window open: the window goes with the object and no
    // longer names it, and the class goes with the last window.
    EXPECT_EQ(gui->release(), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(standIn::findWindow(first)->destroyed);
    // SetWindowLongPtrW does nothing for a destroyed window, so a zero here proves that the link
    // was cut while the window was still alive.
    EXPECT_EQ(standIn::findWindow(first)->userData, 0);
    EXPECT_FALSE(classRegistered());
}

// The class must exist before a window of it can be created, so a refused creation must not leave
// it registered when no other window is open.
TEST_F(WindowedGfxWindow, AWindowTheSystemRefusesCountsNothing)
{
    LegacyWindowGui gui;
    gfx_test::expectRefusedWindowCountsNothing(gui);
    // The single null entry shows that creation was attempted once and refused, not skipped.
    EXPECT_EQ(standIn::state().createCalls, std::vector<HWND>{nullptr});
    EXPECT_FALSE(classRegistered());

    // The object is as new: its next window opens and closes as ever.
    const HWND window = open(gui, parent);
    EXPECT_EQ(gui.windowHandle, window);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 1);
    EXPECT_EQ(close(gui), gmpi::MpResultOk);
    EXPECT_FALSE(classRegistered());
}

// The exception must not leave the request: the caller gets a failure answer and a null window
// instead.
TEST_F(WindowedGfxWindow, AFailureWhileOpeningIsContainedAndCountsNothing)
{
    LegacyWindowGui gui;
    gui.styles = [](uint32_t&, uint32_t&) { throw std::runtime_error("no styles"); };
    const gfx_test::WindowRequest failed = requestWindow(gui, parent);
    EXPECT_EQ(failed.answer, gmpi::MpResultFail);
    EXPECT_EQ(failed.window, nullptr);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 0);
    // The styles are asked for before the class is registered and before creation, so a throw
    // there leaves nothing to undo.
    EXPECT_EQ(gui.registrations, 0);
    EXPECT_FALSE(classRegistered());
    EXPECT_TRUE(standIn::state().createCalls.empty());
}

// A failed request by one object must not disturb the count or the class that another object's
// window depends on.
TEST_F(WindowedGfxWindow, ARefusedWindowLeavesTheOtherObjectsWindowAndTheClass)
{
    ModernWindowGui open1;
    LegacyWindowGui refused;
    refused.styles = [](uint32_t& style, uint32_t&) { style = WS_CHILD; };
    open(open1, parent);

    EXPECT_EQ(requestWindow(refused, nullptr).answer, gmpi::MpResultFail);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 1);
    // The class is already there when the request starts, so this object neither registers it nor
    // takes it away on failure.
    EXPECT_EQ(refused.registrations + refused.unregistrations, 0);
    EXPECT_TRUE(classRegistered());

    // If this close lowered the count, it would go from 1 to 0 and the class would be unregistered
    // under the open window.
    EXPECT_EQ(close(refused), gmpi::MpResultOk); // it has no window: nothing
    EXPECT_TRUE(classRegistered());
    close(open1);
    EXPECT_FALSE(classRegistered());
}

// During creation the window's user data is still zero, so the window procedure has no object to
// call and must pass the messages on instead of following a null pointer.
TEST_F(WindowedGfxWindow, MessagesBeforeTheWindowNamesItsObjectGoToTheDefaultProcedure)
{
    LegacyWindowGui gui;
    const HWND window = open(gui, parent);
    // The stand-in, like the system, talks to the window inside CreateWindowExW.
    const auto& early = standIn::state().defaultProcedure;
    ASSERT_EQ(early.size(), 2u);
    EXPECT_EQ(early[0].window, window);
    EXPECT_EQ(early[0].message, WM_NCCREATE);
    EXPECT_EQ(early[1].message, WM_CREATE);
    EXPECT_TRUE(gui.calls.empty());
    close(gui);
}

// Each handled message answers 1 and reaches one handler, with the flags taken from wParam and the
// position from lParam.
TEST_F(WindowedGfxWindow, RoutesMessagesToTheHandlers)
{
    ModernWindowGui gui;
    const HWND window = open(gui, parent);

    EXPECT_EQ(standIn::sendMessage(window, WM_PAINT, 0, 0), 1);
    EXPECT_EQ(standIn::sendMessage(window, WM_TIMER, 1, 0), 1);
    EXPECT_EQ(standIn::sendMessage(window, WM_LBUTTONDOWN, 0x0001, point(3, 4)), 1);
    EXPECT_EQ(standIn::sendMessage(window, WM_MOUSEMOVE, 0x0009, point(5, 6)), 1);
    EXPECT_EQ(standIn::sendMessage(window, WM_LBUTTONUP, 0, point(7, 8)), 1);

    ASSERT_EQ(gui.calls.size(), 5u);
    EXPECT_EQ(gui.calls[0].kind, HandlerCall::paint);
    EXPECT_EQ(gui.calls[0].deviceContext, standIn::paintContextFor(window));
    EXPECT_EQ(gui.calls[1].kind, HandlerCall::timer);
    EXPECT_EQ(gui.calls[2].kind, HandlerCall::leftButtonDown);
    EXPECT_EQ(gui.calls[2].flags, 1u);
    EXPECT_EQ(gui.calls[2].point.x, 3);
    EXPECT_EQ(gui.calls[2].point.y, 4);
    EXPECT_EQ(gui.calls[3].kind, HandlerCall::mouseMove);
    EXPECT_EQ(gui.calls[3].flags, 9u);
    EXPECT_EQ(gui.calls[3].point.x, 5);
    EXPECT_EQ(gui.calls[4].kind, HandlerCall::leftButtonUp);
    EXPECT_EQ(gui.calls[4].point.y, 8);
    // BeginPaint and EndPaint must come in pairs; on Windows, a paint that is not ended leaves the
    // window's painting state open.
    EXPECT_EQ(standIn::state().paintsBegun.size(), 1u);
    EXPECT_EQ(standIn::state().paintsEnded.size(), 1u);

    // Anything else goes to the default procedure with the same arguments.
    const size_t before = standIn::state().defaultProcedure.size();
    EXPECT_EQ(standIn::sendMessage(window, 0x0400, 11, 22), 0);
    ASSERT_EQ(standIn::state().defaultProcedure.size(), before + 1);
    const standIn::Message& passed = standIn::state().defaultProcedure.back();
    EXPECT_EQ(passed.window, window);
    EXPECT_EQ(passed.message, 0x0400u);
    EXPECT_EQ(passed.wParam, 11u);
    EXPECT_EQ(passed.lParam, 22);
    EXPECT_EQ(gui.calls.size(), 5u);
    close(gui);
}

// Sends each case as all three mouse messages, since each of them has to decode its parameters the
// same way.
TEST_F(WindowedGfxWindow, MousePositionsAreSigned16BitAndFlagsTheLow32Bits)
{
    // One message's raw parameters and the flags and position the handler must receive.
    struct Case
    {
        WPARAM wParam;
        LPARAM lParam;
        uint32_t flags;
        int32_t x;
        int32_t y;
    };
    // The 16-bit halves are read as signed: 0xFFFF is -1, 0x7FFF is 32767 and 0x8000 is -32768.
    // Positions left of or above the window do occur, for instance while the mouse is captured,
    // and read as unsigned they would land far to the right or below.
    const Case cases[] = {
        {0, point(0xFFFF, 0), 0, -1, 0},
        {0, point(0, 0xFFFF), 0, 0, -1},
        {0, point(0x7FFF, 0x8000), 0, 32767, -32768},
        {0, point(0x8000, 0x7FFF), 0, -32768, 32767},
        {static_cast<WPARAM>(0xFFFFFFFFu), point(100, 200), 0xFFFFFFFFu, 100, 200},
    };
    LegacyWindowGui gui;
    const HWND window = open(gui, parent);
    for (const Case& c : cases)
        for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE})
        {
            // Emptied before each message, so that the size check and index 0 refer to this
            // message alone.
            gui.calls.clear();
            standIn::sendMessage(window, message, c.wParam, c.lParam);
            ASSERT_EQ(gui.calls.size(), 1u);
            EXPECT_EQ(gui.calls[0].flags, c.flags) << message;
            EXPECT_EQ(gui.calls[0].point.x, c.x) << message << " lParam " << c.lParam;
            EXPECT_EQ(gui.calls[0].point.y, c.y) << message << " lParam " << c.lParam;
        }
    // Needs a 64-bit WPARAM, because bit 40 does not exist in a narrower one.
    if (sizeof(WPARAM) == 8)
    {
        // Bits above the first 32 of either parameter are not looked at.
        gui.calls.clear();
        // Sets bit 40, above everything that may be read: the flags must still be 5, and 0xFFFE
        // must still give x = -2.
        const uint64_t high = uint64_t{1} << 40;
        standIn::sendMessage(window, WM_MOUSEMOVE, static_cast<WPARAM>(high | 5u),
                             static_cast<LPARAM>(high | static_cast<uint64_t>(point(0xFFFE, 2))));
        ASSERT_EQ(gui.calls.size(), 1u);
        EXPECT_EQ(gui.calls[0].flags, 5u);
        EXPECT_EQ(gui.calls[0].point.x, -2);
        EXPECT_EQ(gui.calls[0].point.y, 2);
    }
    close(gui);
}

// WM_CLOSE destroys the window behind the object's back. The object keeps its handle and its place
// in the count until destroyChildWindow, which must succeed although the window is already gone.
TEST_F(WindowedGfxWindow, CloseMessageDestroysTheWindowButLeavesTheCountToDestroyChildWindow)
{
    LegacyWindowGui gui;
    const HWND window = open(gui, parent);
    EXPECT_EQ(standIn::sendMessage(window, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(standIn::findWindow(window)->destroyed);
    EXPECT_TRUE(standIn::state().quitMessages.empty()); // a child window: no quit
    EXPECT_EQ(gui.windowHandle, window);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 1);

    EXPECT_EQ(close(gui), gmpi::MpResultOk);
    EXPECT_EQ(gui.windowHandle, nullptr);
    EXPECT_EQ(gui.unregistrations, 1);
}

// Quit is posted when the destroyed window has no parent, which marks it as a top-level window.
TEST_F(WindowedGfxWindow, DestroyingAWindowWithoutParentPostsQuit)
{
    LegacyWindowGui gui;
    gui.styles = [](uint32_t& style, uint32_t&) { style = WS_VISIBLE; };

    // Closed by the system: WM_DESTROY reaches the object.
    const HWND window = open(gui, nullptr);
    ASSERT_NE(window, nullptr);
    standIn::sendMessage(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(standIn::state().quitMessages.size(), 1u);
    EXPECT_EQ(standIn::state().quitMessages[0], 0);
    // Closing after WM_CLOSE must not post quit again; the total of 2 at the end allows one for
    // each of the two windows.
    close(gui);

    // Closed by the host: the same.
    open(gui, nullptr);
    close(gui);
    EXPECT_EQ(standIn::state().quitMessages.size(), 2u);
}

// Here the user data is cleared no earlier than WM_DESTROY, unlike on release, so the object still
// sees that message.
TEST_F(WindowedGfxWindow, DestroyChildWindowDestroysTheWindowWhileItStillNamesItsObject)
{
    ModernWindowGui gui;
    const HWND window = open(gui, parent);
    const size_t defaultsBefore = standIn::state().defaultProcedure.size();
    EXPECT_EQ(close(gui), gmpi::MpResultOk);
    EXPECT_TRUE(standIn::findWindow(window)->destroyed);
    EXPECT_EQ(gui.windowHandle, nullptr);
    // WM_DESTROY went to the object (a child window: no quit), WM_NCDESTROY on
    // from there to the default procedure.
    EXPECT_TRUE(standIn::state().quitMessages.empty());
    ASSERT_EQ(standIn::state().defaultProcedure.size(), defaultsBefore + 1);
    EXPECT_EQ(standIn::state().defaultProcedure.back().message, WM_NCDESTROY);
    EXPECT_TRUE(gui.calls.empty());
}

// The link is cut before the window is destroyed. Otherwise WM_DESTROY would call into an object
// whose destruction has already begun.
TEST_F(WindowedGfxWindow, ReleasingAnObjectWithAnOpenWindowClosesItFirst)
{
    int destroyed = 0;
    auto* gui = new LegacyWindowGui(&destroyed);
    const HWND window = open(*gui, parent);
    EXPECT_EQ(gui->release(), 0);
    EXPECT_EQ(destroyed, 1);
    const standIn::Window* made = standIn::findWindow(window);
    EXPECT_TRUE(made->destroyed);
    EXPECT_EQ(made->userData, 0);
    EXPECT_FALSE(classRegistered());
    // The messages of the window's destruction went to the default procedure,
    // not to the object being deleted.
    const auto& defaults = standIn::state().defaultProcedure;
    ASSERT_GE(defaults.size(), 2u);
    // Both messages arriving here, in this order, show that the link was already gone at
    // WM_DESTROY; closing through destroyChildWindow leaves only WM_NCDESTROY in this log.
    EXPECT_EQ(defaults[defaults.size() - 2].message, WM_DESTROY);
    EXPECT_EQ(defaults.back().message, WM_NCDESTROY);
}

// Checks the arguments that reach the system, including the defaults of invalidate: no rectangle,
// meaning the whole window, and erasing on.
TEST_F(WindowedGfxWindow, InvalidatesAndCapturesTheMouseForItsWindow)
{
    LegacyWindowGui gui;
    const HWND window = open(gui, parent);

    const RECT area{1, 2, 3, 4};
    gui.invalidate(&area, false);
    gui.invalidate();
    const auto& invalidations = standIn::state().invalidations;
    ASSERT_EQ(invalidations.size(), 2u);
    EXPECT_EQ(invalidations[0].window, window);
    EXPECT_FALSE(invalidations[0].wholeWindow);
    EXPECT_EQ(invalidations[0].rect.right, 3);
    EXPECT_EQ(invalidations[0].erase, 0);
    EXPECT_TRUE(invalidations[1].wholeWindow);
    EXPECT_NE(invalidations[1].erase, 0);

    EXPECT_FALSE(gui.hasMouseCapture());
    gui.captureMouse();
    EXPECT_TRUE(gui.hasMouseCapture());
    // Asks the system directly as well, so that hasMouseCapture is not checked only against
    // itself.
    EXPECT_EQ(GetCapture(), window);
    gui.releaseMouseCapture();
    EXPECT_FALSE(gui.hasMouseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    close(gui);
}

// An exception must not travel through the system code that calls a window procedure, so it ends
// there and the message answers 0 instead of 1.
TEST_F(WindowedGfxWindow, ExceptionsFromHandlersStayInsideTheWindowProcedure)
{
    LegacyWindowGui gui;
    const HWND window = open(gui, parent);
    gui.reaction = [] { throw std::runtime_error("handler failed"); };
    EXPECT_EQ(standIn::sendMessage(window, WM_TIMER, 0, 0), 0);
    EXPECT_EQ(standIn::sendMessage(window, WM_PAINT, 0, 0), 0);
    // The paint was ended all the same.
    EXPECT_EQ(standIn::state().paintsBegun.size(), 1u);
    EXPECT_EQ(standIn::state().paintsEnded.size(), 1u);
    // Both handlers were entered, so the zero answers come from the exceptions and not from
    // messages that failed to arrive.
    EXPECT_EQ(gui.calls.size(), 2u);
    close(gui);
}

#endif
