// Drawing, for an object the host composites: its size asked for suggestions
// of every shape, its rectangle given, its surface drawn into a recording
// context at several sizes, and the pointer pressed, dragged and released.
// The context refuses what no host draws (a negative width, a pop without a
// push) and keeps nothing past the draw call; the capture an object takes
// with a press must be given back by the release. An object that opens a
// child window of its own is checked through its window (WindowedDrawing.h).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CheckBodies.h"
#include "ClassUnderTest.h"
#include "HostKit.h"
#include "DrawingBounds.h"
#include "WindowedDrawing.h"
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/WindowedDrawing.h>
#include <mpsdk/render/RecordingBackend.h>

namespace module_host::validate
{
namespace
{
MpRect rectOf(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The order of the sides is not checked: the bounds check uses this to make turned rectangles.
    MpRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

// A coordinate as a person writes it: "50", "-2.5" (as the kit's calls name it).
std::string number(float value)
{
    return coordinateText(value);
}

// An interface of the object, with the reference the query gave.
template <class Interface>
Interface* queried(ModuleCalls& calls, gmpi::IMpUnknown* object, const gmpi::MpGuid& iid, const std::string& name)
{
    // The cast is unchecked, so iid must be the one that belongs to Interface. An answer other
    // than Ok gives null whatever was written to out; a pointer that is returned must go to
    // giveBack once.
    void* out = nullptr;
    const int32_t answer =
        calls.result("object.queryInterface(" + name + ")", [&] { return object->queryInterface(iid, &out); });
    return answer == gmpi::MpResultOk ? static_cast<Interface*>(out) : nullptr;
}

void giveBack(ModuleCalls& calls, gmpi::IMpUnknown* reference, const std::string& name)
{
    // Null is passed over, so a caller need not know which interfaces the object answered. The
    // caller's pointer is not cleared.
    if (reference)
        calls.count(name + ".release", [&] { return reference->release(); });
}

// Makes the drawing calls on an object, each logged under a name that shows its arguments. It
// holds no references of its own, so the pointers must outlive it. place needs only graphics;
// drawing may be null as long as draw and pointer are not called.
class Drawn
{
public:
    Drawn(ModuleCalls& calls, ISeGraphicsComposited* graphics, gmpi::IMpCompositedDrawing* drawing)
        : calls(calls), graphics(graphics), drawing(drawing)
    {
    }

    int32_t place(int32_t width, int32_t height)
    {
        const MpRect bounds = rectOf(0, 0, width, height);
        return calls.result("setBounds(0, 0, " + std::to_string(width) + ", " + std::to_string(height) + ")",
                            [&] { return graphics->setBounds(bounds); });
    }

    int32_t draw(mpsdk_render::RecordingContext& recording) { return draw(recording.context); }

    int32_t draw(mpsdk_render::CheckedDrawingContext& context)
    {
        // The module's call sits between beginDraw and endDraw, so the context can tell what was
        // left pushed when the draw ended. Callers read refusals and pushes only after this
        // returns.
        context.beginDraw();
        const int32_t answer = calls.result("draw(a recording context)", [&] { return drawing->draw(context.forModule()); });
        context.endDraw();
        return answer;
    }

    int32_t pointer(const char* name, int32_t flags, float x, float y)
    {
        const std::string what = std::string(name) + "(" + std::to_string(flags) + ", " + number(x) + ", " +
                                 number(y) + ")";
        return calls.result(what, [&] {
            // A std::string makes the comparisons go by content rather than by address. Any name
            // other than the first two is sent as onPointerUp.
            const std::string operation = name;
            return operation == "onPointerDown" ? drawing->onPointerDown(flags, x, y)
                   : operation == "onPointerMove" ? drawing->onPointerMove(flags, x, y)
                                                  : drawing->onPointerUp(flags, x, y);
        });
    }

    ModuleCalls& calls;
    ISeGraphicsComposited* graphics;
    gmpi::IMpCompositedDrawing* drawing;
};
// What the drawing checks share: one object, made before the first check and kept to the last, and
// what the early checks learn about it. Later checks and the predicates below read these fields,
// so the order in which the checks run matters.
struct DrawingRun final : GroupRun
{
    // Members are built in the order of their declaration, and the initializer of gui both uses
    // tested and writes why. Both must therefore stay declared before gui.
    explicit DrawingRun(GroupContext& context)
        : GroupRun(context, "drawing"), tested(context),
          gui(tested.reachable() ? tested.createAttached(why) : nullptr)
    {
    }

    // The object's drawing interfaces are given back before its release is judged.
    void beforeCheck(std::string_view name) override
    {
        // References still held here would keep the object's count above zero, and the last
        // release would be judged wrongly. The pointers keep their values afterwards, so from here
        // on nothing may call through them.
        if (name != "released")
            return;
        giveBack(context.calls, drawing, "IMpCompositedDrawing");
        giveBack(context.calls, graphics, "ISeGraphicsComposited");
        giveBack(context.calls, windowedPart, "IMpGraphicsWinGdi");
    }

    ClassUnderTest tested;
    std::string why; // why no object could be made
    std::unique_ptr<GuiUnderTest> gui;
    // Stays null when the object does not answer the interface, which the predicates below take as
    // their answer.
    ISeGraphicsComposited* graphics = nullptr; // found by the first check
    gmpi::IMpCompositedDrawing* drawing = nullptr;
    // Set by the capture check, so that the released check does not report the same held capture a
    // second time.
    bool heldAfterUp = false; // told once, where it was seen first
    gmpi::IMpUnknown* windowedPart = nullptr; // its IMpGraphicsWinGdi
    // Declared last, so its parent window goes while the object still lives.
    std::unique_ptr<WindowedDrawing> windowed;
    // Written only by windowOpens, from the answer of its attempt to open the window.
    bool windowOpen = false;
};

// A windowed check: its work on the object's window, then what the host saw.
template <class Work>
AfterCheck throughWindow(GroupRun& run, Check& check, Work work)
{
    // work may call through state.windowed without a test, so this is only for runs where
    // isWindowed holds. Whatever the work finds, the group goes on, so the object still reaches
    // its release.
    DrawingRun& state = run.as<DrawingRun>();
    work(state);
    state.tested.host().reportTo(check);
    return AfterCheck::Next;
}
} // namespace

namespace drawing_checks
{
bool isComposited(GroupRun& run)
{
    // Answers false until the composited check has made its query, as graphics is null up to then.
    return run.as<DrawingRun>().graphics != nullptr;
}

bool drawsItself(GroupRun& run)
{
    // Both are needed: drawing goes through one interface, but the rectangle to draw in is set
    // through the other.
    return run.as<DrawingRun>().graphics && run.as<DrawingRun>().drawing;
}

bool isWindowed(GroupRun& run)
{
    // False both for an object without the interface and for one whose windowed part could not be
    // set up.
    return run.as<DrawingRun>().windowed != nullptr;
}

bool hasWindow(GroupRun& run)
{
    return run.as<DrawingRun>().windowOpen;
}

AfterCheck composited(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ModuleCalls& calls = run.context.calls;
    ValidatorHost& host = state.tested.host();
    // Ends the group, because the later checks use state.gui without testing it. When the class is
    // reachable, skipWithout does nothing and the reason is the one createAttached left in why.
    if (!state.gui)
    {
        if (!skipWithout(check, state.tested))
            check.skip(state.why);
        return AfterCheck::EndGroup;
    }
    state.graphics = queried<ISeGraphicsComposited>(calls, state.gui->primary(), gmpi::SE_IID_GRAPHICS_COMPOSITED,
                                              "ISeGraphicsComposited");
    state.drawing = queried<gmpi::IMpCompositedDrawing>(calls, state.gui->primary(), gmpi::MP_IID_COMPOSITED_DRAWING,
                                            "IMpCompositedDrawing");
    // Drawing without a rectangle is the one combination that fails. An object with neither
    // interface only gets a note and the group goes on, since it may still turn out to be a
    // windowed one.
    if (state.drawing && !state.graphics)
        check.fail("it answers IMpCompositedDrawing but not ISeGraphicsComposited: a host cannot give it a "
                   "rectangle to draw in");
    else if (!state.graphics)
        check.note("it is no composited object: nothing to draw");
    else
        check.note(state.drawing ? "it draws, and takes the pointer" : "composited, drawing nothing");
    host.reportTo(check);
    return AfterCheck::Next;
}

AfterCheck size(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ModuleCalls& calls = run.context.calls;
    ValidatorHost& host = state.tested.host();
    // Square, narrow, wide and tiny shapes, then a zero and a negative size, and last a side of
    // 1048576.
    const MpSize suggestions[] = {{100, 100}, {10, 500}, {500, 10},        {1, 1},
                                  {0, 0},     {-5, -5},  {1 << 20, 1 << 20}};
    for (const MpSize suggested : suggestions)
    {
        // Starts negative, so an object that answers Ok without writing a size fails the test for
        // negative sides below.
        MpSize wanted{-1, -1};
        const int32_t answer = calls.result("desiredSize(" + sizeText(suggested) + ")",
                                            [&] { return state.graphics->desiredSize(suggested, &wanted); });
        const std::string what = "desiredSize(" + sizeText(suggested) + ")";
        // Only a size with two positive sides must be accepted. For zero and negative ones the
        // object may refuse, as long as it answers with a known result code.
        if (suggested.width > 0 && suggested.height > 0)
            check.expectResult(what, answer, gmpi::MpResultOk);
        else
            check.expectTrue(what, isResultCode(answer), "a result code", std::to_string(answer));
        if (answer == gmpi::MpResultOk && (wanted.width < 0 || wanted.height < 0))
            check.fail(what + " answered the size " + sizeText(wanted) + ": no side can be negative");
    }
    if (run.context.options.level >= 2)
        check.expectResult("desiredSize with no room for the answer",
                           calls.result("desiredSize(100x100, null)",
                                        [&] { return state.graphics->desiredSize(MpSize{100, 100}, nullptr); }),
                           gmpi::MpResultFail);
    host.reportTo(check);
    return AfterCheck::Next;
}

AfterCheck bounds(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ModuleCalls& calls = run.context.calls;
    ValidatorHost& host = state.tested.host();
    Drawn drawn(calls, state.graphics, state.drawing);
    check.expectResult("setBounds(0, 0, 100, 100)", drawn.place(100, 100), gmpi::MpResultOk);
    // An empty rectangle, one whose right and bottom lie before its left and top, and one that
    // starts at negative coordinates. Any result code will do. The last one accepted may stay in
    // force, so each check that draws places the object again first.
    for (const MpRect& odd : {rectOf(0, 0, 0, 0), rectOf(50, 50, 10, 10), rectOf(-20, -20, 30, 30)})
    {
        const int32_t answer = calls.result(
            "setBounds(" + std::to_string(odd.left) + ", " + std::to_string(odd.top) + ", " +
                std::to_string(odd.right) + ", " + std::to_string(odd.bottom) + ")",
            [&] { return state.graphics->setBounds(odd); });
        check.expectTrue("setBounds of an empty or turned rectangle", isResultCode(answer), "a result code",
                         std::to_string(answer));
    }
    host.reportTo(check);
    return AfterCheck::Next;
}

AfterCheck draws(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ModuleCalls& calls = run.context.calls;
    ValidatorHost& host = state.tested.host();
    Drawn drawn(calls, state.graphics, state.drawing);
    for (const MpSize size : {MpSize{100, 100}, MpSize{1, 1}, MpSize{0, 0}, MpSize{400, 30}})
    {
        // New for each size, so the refusals and leftover pushes counted below belong to this draw
        // alone.
        mpsdk_render::RecordingContext recording;
        drawn.place(size.width, size.height);
        // An Ok is expected at 0x0 as well: having no room to draw in is no reason to fail.
        check.expectResult("draw at " + sizeText(size), drawn.draw(recording), gmpi::MpResultOk);
        // What the context refused: arguments no host draws.
        if (recording.context.refusalCount() > 0)
            check.fail("draw at " + sizeText(size) + ": the context refused " +
                       std::to_string(recording.context.refusalCount()) + " of its calls, the first: " +
                       recording.context.refusals().front());
        if (recording.context.pushesLeftAtEnd() > 0)
            check.fail("draw at " + sizeText(size) + ": " +
                       std::to_string(recording.context.pushesLeftAtEnd()) +
                       " clips or translations pushed and never popped");
    }
    // Only from level 2 on: the object must refuse the null context with a failing result, not
    // merely survive it.
    if (run.context.options.level >= 2)
        check.expectResult("draw(null)", calls.result("draw(null)", [&] { return state.drawing->draw(nullptr); }),
                           gmpi::MpResultFail);
    host.reportTo(check);
    return AfterCheck::Next;
}

// Every size a host may give, drawn: what is drawn stays within the
// rectangle (a host composites its objects side by side), and one draw takes
// a small part of the call budget (a host redraws many times a second).
AfterCheck withinBounds(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ModuleCalls& calls = run.context.calls;
    Drawn drawn(calls, state.graphics, state.drawing);
    // A tenth of the budget but never under 10 ms: a budget of 2000 allows 200, while one of 50
    // would give 5 and is raised to 10.
    const auto drawTime = std::chrono::milliseconds(std::max(run.context.options.callBudget() / 10, 10));
    for (const MpSize size : {MpSize{100, 100}, MpSize{1, 1}, MpSize{0, 0}, MpSize{400, 30}, MpSize{30, 400},
                              MpSize{3, 7}, MpSize{1920, 1080}})
    {
        // Calls run from the context through bounds to the recording. bounds keeps a reference to
        // the recording, so the recording has to be declared first and outlive it. All three are
        // new for each size, as the rectangle is fixed at construction.
        mpsdk_render::RecordingBackend recording;
        DrawingBounds bounds(recording, static_cast<float>(size.width), static_cast<float>(size.height));
        mpsdk_render::CheckedDrawingContext context(bounds);
        drawn.place(size.width, size.height);
        // The clock starts after place, so only the draw is timed, the recording and the bounds
        // test included.
        const auto started = std::chrono::steady_clock::now();
        // The answer is dropped here: the draws check judges it.
        drawn.draw(context);
        // Whole milliseconds, rounded down: 200.9 counts as 200 and still meets a limit of 200.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // With three operations outside, the first is described and "(and 2 more)" follows.
        if (!bounds.firstExcess().empty())
            check.fail("draw at " + sizeText(size) + ": " + bounds.firstExcess() +
                       (bounds.excessCount() > 1 ? " (and " + std::to_string(bounds.excessCount() - 1) + " more)" : "") +
                       ": what an object draws stays within its rectangle");
        if (took > drawTime)
            check.strict("draw at " + sizeText(size) + " took " + std::to_string(took.count()) + " ms, more than " +
                         std::to_string(drawTime.count()) + " ms (a tenth of the call budget): a host redraws many "
                         "times a second");
    }
    state.tested.host().reportTo(check);
    return AfterCheck::Next;
}

// A press takes the pointer, a drag follows it, the release
// gives it back: the host's capture is free again.
AfterCheck capture(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ModuleCalls& calls = run.context.calls;
    ValidatorHost& host = state.tested.host();
    Drawn drawn(calls, state.graphics, state.drawing);
    // With the object at 100x100, the moves to (50, 400) and (-300, -300) lie outside it: a host
    // sends such moves only to the object that holds the capture.
    drawn.place(100, 100);
    struct Gesture
    {
        const char* name;
        int32_t flags;
        float x;
        float y;
    };
    // A left drag that ends outside, a right click, a move with no button held, and an up that no
    // press came before. The flags tell which buttons are down during the event, so every up
    // carries 0.
    const Gesture gestures[] = {
        {"onPointerDown", gmpi::MP_POINTER_LEFT, 50, 50}, {"onPointerMove", gmpi::MP_POINTER_LEFT, 50, 20},
        {"onPointerMove", gmpi::MP_POINTER_LEFT, 50, 400}, {"onPointerMove", gmpi::MP_POINTER_LEFT, -300, -300},
        {"onPointerUp", 0, -300, -300},           {"onPointerDown", gmpi::MP_POINTER_RIGHT, 10, 10},
        {"onPointerUp", 0, 10, 10},                {"onPointerMove", 0, 70, 70},
        {"onPointerUp", 0, 70, 70}, // an up without a down
    };
    for (const Gesture& gesture : gestures)
    {
        const int32_t answer = drawn.pointer(gesture.name, gesture.flags, gesture.x, gesture.y);
        check.expectTrue(gesture.name, isResultCode(answer), "a result code", std::to_string(answer));
        // Looked at only after an up, since holding the capture between press and release is what
        // a drag needs. Only the first case is reported; an object that never lets go would
        // otherwise fail at each of the three ups.
        if (std::string(gesture.name) == "onPointerUp" && host.holdsCapture() && !state.heldAfterUp)
        {
            state.heldAfterUp = true;
            check.fail(std::string(gesture.name) + "(" + std::to_string(gesture.flags) + ", " +
                       number(gesture.x) + ", " + number(gesture.y) +
                       ") with no button left held: the object still holds the pointer's capture (a host "
                       "would send it every move from then on)");
        }
    }
    host.reportTo(check);
    return AfterCheck::Next;
}

AfterCheck windowed(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ValidatorHost& host = state.tested.host();
    // Asked of every object, composited or not. The reference is kept in the run and given back
    // just before the released check.
    state.windowedPart = queried<gmpi::IMpUnknown>(run.context.calls, state.gui->primary(),
                                                   gmpi::MP_IID_GRAPHICS_WIN_GDI, "IMpGraphicsWinGdi");
    if (!state.windowedPart)
    {
        check.note("it is no windowed object: no window to open");
        host.reportTo(check);
        return AfterCheck::Next;
    }
    std::string whyNot;
    state.windowed = windowedDrawing(run.context.calls, state.tested, state.windowedPart, whyNot);
    // The object has the interface but could not be tried through a window, so the check is
    // skipped with the reason. windowed stays null, and isWindowed answers false from then on.
    if (!state.windowed)
        check.skip(whyNot);
    else
        check.note("it opens a child window of its own");
    host.reportTo(check);
    return AfterCheck::Next;
}

AfterCheck windowSize(GroupRun& run, Check& check)
{
    const int level = run.context.options.level;
    return throughWindow(run, check, [&](DrawingRun& state) { state.windowed->size(check, level); });
}

AfterCheck windowOpens(GroupRun& run, Check& check)
{
    // The answer is kept because hasWindow reads it: checks that need an open window depend on
    // this one having run.
    return throughWindow(run, check, [&](DrawingRun& state) { state.windowOpen = state.windowed->opens(check); });
}

AfterCheck windowMessages(GroupRun& run, Check& check)
{
    return throughWindow(run, check, [&](DrawingRun& state) { state.windowed->messages(check); });
}

AfterCheck windowCloses(GroupRun& run, Check& check)
{
    return throughWindow(run, check, [&](DrawingRun& state) { state.windowed->closes(check); });
}

AfterCheck twoWindows(GroupRun& run, Check& check)
{
    return throughWindow(run, check, [&](DrawingRun& state) { state.windowed->twoObjects(check); });
}

AfterCheck released(GroupRun& run, Check& check)
{
    DrawingRun& state = run.as<DrawingRun>();
    ValidatorHost& host = state.tested.host();
    // The interfaces queried by the earlier checks have been given back by beforeCheck, so a count
    // other than 0 comes from a reference held elsewhere. The host is told that the object is gone
    // only after this.
    check.expect("the last release", state.gui->releaseAll(), 0);
    host.objectAlive(false);
    // An object that took the capture without a failed up before it, for example outside the
    // gestures, is caught here.
    if (host.holdsCapture() && !state.heldAfterUp)
        check.fail("the object was released holding the pointer's capture");
    if (state.windowed)
    {
        // Asked after the last release, so that what the object clears away while it is destroyed
        // is not counted as left behind.
        const std::string left = state.windowed->leftBehind();
        if (!left.empty())
            check.fail("after the last release " + left);
    }
    host.reportTo(check);
    return AfterCheck::Next;
}
} // namespace drawing_checks

void runDrawingChecks(GroupContext& context)
{
    // Creates the object at once, before any check runs, and keeps it for the whole table.
    DrawingRun run(context);
    runCheckTable(run);
}
} // namespace module_host::validate
