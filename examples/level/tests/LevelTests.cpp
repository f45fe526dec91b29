// The module's own tests: the built library loaded as a host loads it, with
// the host kit (mpsdk::host): the drawing object placed, driven by its pin
// and by the pointer, and what it drew read from the kit's recording
// drawing context (mpsdk::render).

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/render/RecordingBackend.h>

namespace
{
using namespace mpsdk::host;

constexpr int32_t levelPin = 0;

class Level : public ::testing::Test
{
protected:
    Level() { session.object().place({48, 160}); }

    // What the object draws now, one operation a line.
    std::vector<std::string> drawn()
    {
        mpsdk_render::RecordingContext recording;
        recording.context.beginDraw();
        EXPECT_EQ(session.object().draw(recording.context.forModule()), gmpi::MpResultOk);
        recording.context.endDraw();
        EXPECT_TRUE(recording.context.refusals().empty()) << recording.context.refusals().front();
        EXPECT_EQ(recording.context.pushesLeftAtEnd(), 0u);
        return recording.recording.operations();
    }

    Trace trace{std::cerr, false};
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    ModuleSession session{{LEVEL_MODULE, u"Orvik-Level", 2, {}}, pins, dialogs, trace};
};

TEST_F(Level, DrawsItsPanelAndTheLevelSentToIt)
{
    session.object().deliver(levelPin, intWireForm(0));
    const std::vector<std::string> empty = drawn();
    EXPECT_EQ(empty.at(1), "fillRoundedRect 0 0 48 160 6") << "the panel, the whole rectangle";
    session.object().deliver(levelPin, intWireForm(70));
    EXPECT_NE(drawn(), empty) << "a level of 70 is drawn otherwise than 0";
    EXPECT_TRUE(pins.values(levelPin).empty()) << "a value the host sent is not sent back";
}

TEST_F(Level, APressAndReleaseSetsAndSendsTheLevelUnderThePointer)
{
    GuiObject& level = session.object();
    EXPECT_EQ(level.pointer(PointerAction::Down, gmpi::MP_POINTER_LEFT, 20, 84), gmpi::MpResultOk);
    EXPECT_TRUE(session.hostObject().captured()) << "the control holds the pointer while pressed";
    EXPECT_EQ(level.pointer(PointerAction::Up, 0, 20, 84), gmpi::MpResultOk);
    EXPECT_FALSE(session.hostObject().captured());
    EXPECT_EQ(pins.lastValue(levelPin), intWireForm(47)) << "84 of 160 pixels: 47";
    EXPECT_GT(session.hostObject().invalidations(), 0) << "a new level asks to be drawn again";

    // A press outside the control is not taken, and sends nothing.
    EXPECT_NE(level.pointer(PointerAction::Down, gmpi::MP_POINTER_LEFT, -5, 20), gmpi::MpResultOk);
    EXPECT_EQ(pins.values(levelPin).size(), 1u);
}

TEST_F(Level, ADragToAPointThatIsNoNumberMovesNothing)
{
    GuiObject& level = session.object();
    ASSERT_EQ(level.pointer(PointerAction::Down, gmpi::MP_POINTER_LEFT, 20, 84), gmpi::MpResultOk);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(level.pointer(PointerAction::Move, gmpi::MP_POINTER_LEFT, 20, nan), gmpi::MpResultOk);
    EXPECT_EQ(level.pointer(PointerAction::Up, 0, nan, nan), gmpi::MpResultOk);
    EXPECT_FALSE(session.hostObject().captured());
    EXPECT_EQ(pins.values(levelPin).size(), 1u) << "only the press at 84 sent a level";
    EXPECT_EQ(pins.lastValue(levelPin), intWireForm(47));
}
} // namespace
