// The host kit's call gate and GUI object against built modules: every call
// into the module named, hooked and contained the same way, objects of every
// kind (textfile's second generation, the level example's composited first
// generation), and failures kept for a host that judges a module rather than
// uses it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/render/RecordingBackend.h>

#include "support/BuiltModule.h"
#include "support/TempFolder.h"

namespace
{
using namespace mpsdk::host;

// Writes down each call the gate hands it; refuses every call once told to.
struct RecordingHook final : CallHook
{
    // Holds contained calls as well as those about to be made, in one list, so their order
    // relative to each other is kept.
    std::vector<std::string> calls;
    std::vector<std::string> escapes;
    bool refuse = false;
    bool before(const std::string& call) override
    {
        calls.push_back(call);
        // The call is noted before the answer, so a refused call is listed as well. False tells
        // the gate not to make it.
        return !refuse;
    }
    void contained(const std::string& call, const std::string& text) override
    {
        calls.push_back("contained in " + call + ": " + text);
    }
    void after(const std::string&, Answer, int32_t) override {}
    void escaped(const std::string& call, const std::string& what) override
    {
        escapes.push_back(call + ": " + what);
    }
};

// A session with all it needs, in an order that matters: members are built from the top down and
// destroyed from the bottom up. session holds references to the others, so it comes last and is
// torn down while trace, pins and dialogs still exist.
struct QuietSession
{
    // The 2 is the sub-type that goes to createInstance2 with the class identifier. Without a hook
    // the session runs with a null one.
    explicit QuietSession(const std::string& module, const std::u16string& classId, CallHook* hook = nullptr)
        : session({module, classId, 2, std::nullopt}, pins, dialogs, trace, hook)
    {
    }
    Trace trace{std::cerr, false};
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    ModuleSession session;
};

TEST(HostKitCalls, EveryCallIsNamedBeforeItIsMadeInTheOrderMade)
{
    // Declared outside the block because the session calls it until the very end. Closing the
    // block destroys the session, so the releases and the unloading are in the list before it is
    // compared.
    RecordingHook hook;
    {
        QuietSession quiet(testing_host::builtModulePath(), u"Orvik-Text File", &hook);
        // One delivery makes two calls into the module: receivePinValue with the 4 bytes of the
        // integer, then onPinUpdate for the same pin.
        quiet.session.object().deliver(5, intWireForm(1));
    }
    // The second half mirrors the first: the object is released before the factory, and the
    // library is unloaded last, because the code of each release lives in it.
    const std::vector<std::string> expected = {
        "load the library (its static initialisation)",
        "MP_GetFactory",
        "factory.queryInterface(IMpFactory2)",
        "factory.queryInterface(IMpFactory)",
        "factory.queryInterface(IMpModuleDiagnostics)",
        "createInstance2(\"Orvik-Text File\", 2)",
        "object.queryInterface(IMpUserInterface2B)",
        "attachHost(host)",
        "receivePinValue(5, 0, 4 bytes)",
        "onPinUpdate(5, 0)",
        "IMpUserInterface2B.release",
        "object.release",
        "IMpModuleDiagnostics.release",
        "IMpFactory2.release",
        "IMpFactory.release",
        "factory.release",
        "unload the library (its exit-time teardown)",
    };
    EXPECT_EQ(hook.calls, expected);
}

TEST(HostKitCalls, WhatEscapesIsContainedAndARefusingHookStopsTheCall)
{
    // An exception out of a call: HostError naming the call and the text,
    // the hook told first.
    RecordingHook hook;
    // The gate is used by itself here, with lambdas in place of calls into a module.
    CallGate gate(&hook);
    // One exception derived from std::exception, whose text can be read, and one thrown int, for
    // which only "of an unknown type" can be said.
    const struct
    {
        std::function<int32_t()> call;
        const char* what;
    } escapes[] = {
        {[]() -> int32_t { throw std::runtime_error("boom"); }, "an exception (std::exception: boom) escaped from x"},
        {[]() -> int32_t { throw 7; }, "an exception (of an unknown type) escaped from x"},
    };
    for (const auto& escape : escapes)
    {
        try
        {
            gate.code("x", escape.call);
            // Reached only if the gate returned instead of throwing a HostError.
            FAIL() << escape.what;
        }
        catch (const HostError& error)
        {
            EXPECT_EQ(std::string(error.what()), escape.what);
        }
    }
    // The hook gets the call's name and the bare description; the sentence around them, "an
    // exception (...) escaped from x", belongs to the HostError alone.
    EXPECT_EQ(hook.escapes, (std::vector<std::string>{"x: std::exception: boom", "x: of an unknown type"}));

    // A hook that refuses: the call is not made.
    hook.refuse = true;
    // A refused call answers 0, which a real call could answer too, so this flag shows that the
    // lambda never ran. Had it run, the gate's answer would have been its 5.
    bool made = false;
    EXPECT_EQ(gate.code("y", [&] { made = true; return 5; }), 0);
    EXPECT_FALSE(made);
}

TEST(HostKitCalls, TheTraceShowsEachCallWithItsAnswer)
{
    std::ostringstream traced;
    Trace trace(traced, true);
    PinRecorder pins(trace);
    ScriptedDialogs dialogs;
    {
        // In a block of its own, since the release and unload lines looked for below are written
        // only when the session is destroyed.
        ModuleSession session({testing_host::builtModulePath(), u"Orvik-Text File", 2, std::nullopt}, pins, dialogs,
                              trace);
        session.object().update(5);
    }
    // Each line is searched for by itself, so other lines may stand between them and their order
    // is not checked. The unload line has no arrow because that step has no answer to show.
    for (const char* line : {"call: MP_GetFactory -> 0 (MpResultOk)\n", "call: onPinUpdate(5, 0) -> 0 (MpResultOk)\n",
                             "call: object.release -> 0\n", "call: unload the library (its exit-time teardown)\n"})
        EXPECT_NE(traced.str().find(line), std::string::npos) << line << traced.str();
}

// One host object for every kind of module: each host interface a base asks
// for, all of one identity and one count.
TEST(HostKitObjects, TheHostObjectAnswersEveryHostInterfaceAsOneObject)
{
    Trace trace{std::cerr, false};
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    ResourceFolder resources{std::nullopt};
    HostObject host(pins, dialogs, resources, trace);
    const gmpi::MpGuid* answered[] = {&gmpi::MP_IID_UNKNOWN,         &gmpi::MP_IID_UI_HOST2,
                                      &gmpi::MP_IID_UI_HOST,         &gmpi::MP_IID_DIALOG_PROVIDER,
                                      &gmpi::MP_IID_COMPOSITED_GFX_HOST, &gmpi::MP_IID_WINDOW_GFX_HOST,
                                      &gmpi::MP_IID_WINDOW_GFX_HOST2};
    // The count through one round: the host starts at 1, the query makes it 2 and the identity
    // query 3; the two releases bring it back to 2 and then 1. Each interface thus starts from the
    // same count, and a part with a count of its own would give other numbers.
    for (const gmpi::MpGuid* iid : answered)
    {
        void* asked = nullptr;
        ASSERT_EQ(host.asUnknown()->queryInterface(*iid, &asked), gmpi::MpResultOk);
        auto* part = static_cast<gmpi::IMpUnknown*>(asked);
        void* identity = nullptr;
        ASSERT_EQ(part->queryInterface(gmpi::MP_IID_UNKNOWN, &identity), gmpi::MpResultOk);
        EXPECT_EQ(identity, host.asUnknown());
        EXPECT_EQ(part->release(), 2) << "the host's own and the identity query's";
        EXPECT_EQ(host.asUnknown()->release(), 1);
    }
    // Starts non-null, so the null below shows that the host clears the pointer when it refuses.
    void* other = &host;
    EXPECT_EQ(host.asUnknown()->queryInterface(gmpi::MP_IID_FACTORY, &other), gmpi::MpResultUnsupported);
    EXPECT_EQ(other, nullptr);
}

// Writes down what the host object tells it.
struct HeardEvents final : HostObject::Listener
{
    // One list for both kinds of event, so the test sees the order of values and redraws together.
    std::vector<std::string> heard;
    void pinWritten(int32_t pin, std::string_view bytes) override
    {
        // The view is copied into a string, so the list does not depend on how long the caller
        // keeps the bytes.
        heard.push_back("pin " + std::to_string(pin) + " " + std::string(bytes));
    }
    void redrawAsked(const MpRect* rect) override
    {
        // A null rectangle stands for a redraw of the whole area.
        heard.push_back(rect ? "redraw top " + std::to_string(rect->top) : std::string("redraw whole"));
    }
};

// A listener hears each readable value and each redraw as it comes, with a
// recorder or without one; an unreadable value reaches only the trace, and
// only the host that has no recorder tells the module off for it.
TEST(HostKitObjects, AListenerHearsValuesAndRedrawsAndNotWhatCannotBeRead)
{
    for (const bool withRecorder : {true, false})
    {
        SCOPED_TRACE(withRecorder ? "with a recorder" : "listener only");
        std::ostringstream said;
        Trace trace{said, true};
        PinRecorder pins{trace};
        ScriptedDialogs dialogs;
        ResourceFolder resources{std::nullopt};
        HeardEvents events;
        // The two cases use different constructors, so the host is built in place inside the
        // optional, and the rest of the test works on it through one reference.
        std::optional<HostObject> made;
        if (withRecorder)
            made.emplace(pins, dialogs, resources, trace, &events);
        else
            made.emplace(events, dialogs, resources, trace);
        HostObject& host = *made;

        EXPECT_EQ(host.writePinValue(3, 2, "ab", 0), gmpi::MpResultOk);
        EXPECT_EQ(host.writePinValue(4, 0, nullptr, 0), gmpi::MpResultOk) << "an empty value is readable";
        // Two ways to be unreadable: a size of 4 with no data, and a negative size. The same null
        // pointer with size 0 passed just above as an empty value. A host with a recorder still
        // answers MpResultOk to both.
        EXPECT_EQ(host.writePinValue(5, 4, nullptr, 0), withRecorder ? gmpi::MpResultOk : gmpi::MpResultFail);
        EXPECT_EQ(host.writePinValue(6, -1, "x", 0), withRecorder ? gmpi::MpResultOk : gmpi::MpResultFail);
        const MpRect part{1, 2, 3, 4};
        EXPECT_EQ(host.invalidateRect(&part), gmpi::MpResultOk);
        EXPECT_EQ(host.invalidateRect(nullptr), gmpi::MpResultOk);

        // Pins 5 and 6 are absent, since unreadable values do not reach the listener. The expected
        // top is read from part, so the test does not rely on the order of MpRect's fields.
        EXPECT_EQ(events.heard, (std::vector<std::string>{"pin 3 ab", "pin 4 ", "redraw top " +
                                                              std::to_string(part.top), "redraw whole"}));
        // Both redraws are counted, the partial one and the whole one, although the listener was
        // told of them too.
        EXPECT_EQ(host.invalidations(), 2);
        EXPECT_EQ(pins.values(3).size(), withRecorder ? 1u : 0u);
        const std::string text = said.str();
        EXPECT_EQ(text.find("invalidateRect"), std::string::npos) << "the listener is told of redraws instead";
        EXPECT_NE(text.find(withRecorder ? "pin 5: unreadable value of 4 bytes"
                                         : "host: writePinValue(5) with an unreadable value of 4 bytes"),
                  std::string::npos)
            << text;

        ASSERT_EQ(host.setCapture(), gmpi::MpResultOk);
        host.dropCapture();
        // Starts at 1, so the 0 must be written by getCapture after dropCapture.
        int32_t captured = 1;
        ASSERT_EQ(host.getCapture(&captured), gmpi::MpResultOk);
        EXPECT_EQ(captured, 0);
        EXPECT_EQ(text.find("releaseCapture"), std::string::npos);
    }
}

TEST(HostKitObjects, ACompositedFirstGenerationObjectIsDrivenDrawnAndPointedAt)
{
    QuietSession quiet(LEVEL_MODULE, u"Orvik-Level");
    GuiObject& level = quiet.session.object();
    EXPECT_EQ(level.generation(), GuiObject::Generation::First);
    EXPECT_EQ(level.drawing(), GuiObject::Drawing::Composited);
    // The object is given its size before it is drawn or pointed at; the height offered is taken
    // as it is.
    EXPECT_EQ(level.place({48, 160}).height, 160);
    level.deliver(0, intWireForm(70));

    // Stands in for a real drawing surface and keeps what the module draws. The module may draw
    // only between beginDraw and endDraw, and an empty list of refusals means that the context
    // turned down none of its operations.
    mpsdk_render::RecordingContext recording;
    recording.context.beginDraw();
    EXPECT_EQ(level.draw(recording.context.forModule()), gmpi::MpResultOk);
    recording.context.endDraw();
    EXPECT_FALSE(recording.recording.operations().empty());
    EXPECT_TRUE(recording.context.refusals().empty());

    // The press takes the capture and the release gives it back, so the captured state is checked
    // after each.
    EXPECT_EQ(level.pointer(PointerAction::Down, gmpi::MP_POINTER_LEFT, 20, 84), gmpi::MpResultOk);
    EXPECT_TRUE(quiet.session.hostObject().captured());
    EXPECT_EQ(level.pointer(PointerAction::Up, 0, 20, 84), gmpi::MpResultOk);
    EXPECT_FALSE(quiet.session.hostObject().captured());
    // The pin was set to 70 above, so 47 is a value the module wrote itself in answer to the
    // pointer.
    EXPECT_EQ(quiet.pins.lastValue(0), intWireForm(47));
    EXPECT_FALSE(quiet.session.moduleFactory().diagnostics().failureCount() > 0)
        << "the kit's host gives the drawing base all it asks for: "
        << quiet.session.moduleFactory().diagnostics().lastFailure();
}

TEST(HostKitObjects, AnObjectThatDrawsNothingRefusesPlaceDrawAndPointer)
{
    QuietSession quiet(testing_host::builtModulePath(), u"Orvik-Text File");
    GuiObject& text = quiet.session.object();
    EXPECT_EQ(text.generation(), GuiObject::Generation::Second);
    EXPECT_EQ(text.drawing(), GuiObject::Drawing::None);
    // Each call is paired with a part of the message it must cause; the comparison is by search,
    // so the rest of the message may change.
    const struct
    {
        std::function<void()> call;
        const char* naming;
    } refusals[] = {
        {[&] { text.place({10, 10}); }, "the object draws nothing"},
        {[&] { text.pointer(PointerAction::Down, gmpi::MP_POINTER_LEFT, 1, 1); }, "the object takes no pointer"},
        {[&] { text.draw(nullptr); }, "the object draws into no context"},
    };
    for (const auto& refusal : refusals)
    {
        try
        {
            refusal.call();
            FAIL() << refusal.naming;
        }
        catch (const HostError& error)
        {
            EXPECT_NE(std::string(error.what()).find(refusal.naming), std::string::npos) << error.what();
        }
    }
}

TEST(HostKitObjects, AHostThatJudgesKeepsFailuresInsteadOfThrowing)
{
    testing_host::TempFolder folder;
    // The path lies in the test's own folder, where no such file is made. With KeepFailure the
    // constructor does not throw: the object reports loaded() false, an error text and a null
    // entry. Only factoryEntry, which has nothing to hand out, throws.
    ModuleLibrary missing((folder.path() / "missing.so").string(), ModuleLibrary::KeepFailure);
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.loadError().empty());
    EXPECT_EQ(missing.entry(), nullptr);
    EXPECT_THROW(missing.factoryEntry(), HostError);

    // Declared before factory, so it is destroyed after it and the module's code is still loaded
    // when the factory is released.
    ModuleLibrary library(testing_host::builtModulePath(), ModuleLibrary::KeepFailure);
    ASSERT_TRUE(library.loaded()) << library.loadError();
    ModuleFactory factory(library.factoryEntry(), ModuleFactory::KeepFailure);
    ASSERT_TRUE(factory.factory2());
    gmpi::IMpUnknown* none = nullptr;
    // An unknown class comes back as a result code, which a judging host can report, and not as an
    // exception.
    EXPECT_EQ(factory.createInstance2(u"No Such Class", 2, none), gmpi::MpResultUnsupported);
    EXPECT_EQ(none, nullptr);

    // The factory itself is no GUI object: kept, generation None, calls refused.
    gmpi::IMpUnknown* entry = factory.entryObject();
    // GuiObject gives back a reference when it is done, so one is added for it first; the
    // factory's own stays with factory.
    entry->addRef();
    GuiObject notGui(entry, GuiObject::KeepFailure);
    EXPECT_EQ(notGui.generation(), GuiObject::Generation::None);
    EXPECT_EQ(notGui.onPinUpdate(0, 0), gmpi::MpResultUnsupported);
    EXPECT_EQ(notGui.releaseAll(), 1) << "the factory's own reference remains";
    // The same object without KeepFailure now throws from the constructor. The braces matter: with
    // round brackets the statement would declare a new variable called entry instead of building a
    // GuiObject from it.
    entry->addRef();
    EXPECT_THROW(GuiObject{entry}, HostError) << "a host that uses the object hears of it at once";
}
} // namespace
