// The composited base for objects that draw: the interface it adds (and that
// the plain composited base does not answer), its calls reaching the hooks by
// table position, the size and bounds hooks, and the composited host's
// requests made before any host was handed over.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/gfx/DrawingColour.h>
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>
#include <mpsdk/render/RecordingBackend.h>
#include "support/TableCall.h"
#include "support/TablePositions.h"

using testing_host::callAt;
namespace at = testing_host::positions;

namespace
{
// A drawing object that records what reaches its hooks.
class Drawing final : public SeGuiCompositedDrawingBase
{
public:
    // One pointer call as a hook received it. The kind letter tells the three hooks apart, since
    // they share one list and a test checks the order of arrival through it.
    struct Pointer
    {
        char kind; // 'd', 'm', 'u'
        int32_t flags;
        float x;
        float y;
    };
    // Filled by note alone, and only while raise is off, so a throwing hook leaves no entry.
    std::vector<Pointer> pointers;
    // While set, sizeFor, drawContent and the pointer hooks throw before doing anything else.
    // boundsChanged ignores it.
    bool raise = false;
    int boundsCalls = 0;

    using SeGuiCompositedDrawingBase::bounds;
    using SeGuiCompositedDrawingBase::captureMouse;
    using SeGuiCompositedDrawingBase::hasMouseCapture;
    using SeGuiCompositedDrawingBase::invalidate;
    using SeGuiCompositedDrawingBase::releaseMouseCapture;
    // Reads the count without taking a reference, so a test can look at it without disturbing it.
    int32_t count() const { return currentReferenceCount(); }

protected:
    // Gives a size the plain base would not: a suggested 300 by 2 becomes 600 by 7. The result
    // therefore shows whether this override was reached.
    MpSize sizeFor(MpSize suggested) override
    {
        if (raise)
            throw std::runtime_error("no size");
        return MpSize{suggested.width * 2, 7};
    }
    void boundsChanged() override { ++boundsCalls; }
    // Fills the object's own area from 0, 0, whatever its place in the host, and hands back the
    // context's answer, so a refused fill becomes the result of draw.
    int32_t drawContent(gmpi::IMpDrawingContext& context) override
    {
        if (raise)
            throw std::runtime_error("cannot draw");
        return context.fillRect(0, 0, static_cast<float>(bounds.width()), static_cast<float>(bounds.height()));
    }
    int32_t pointerPressed(int32_t flags, gmpi::MpPointF point) override { return note('d', flags, point); }
    int32_t pointerMoved(int32_t flags, gmpi::MpPointF point) override { return note('m', flags, point); }
    int32_t pointerReleased(int32_t flags, gmpi::MpPointF point) override { return note('u', flags, point); }

private:
    // Shared body of the three pointer hooks. The throw comes before the push, so a failed call is
    // not recorded.
    int32_t note(char kind, int32_t flags, gmpi::MpPointF point)
    {
        if (raise)
            throw std::runtime_error("pointer");
        pointers.push_back({kind, flags, point.x, point.y});
        return gmpi::MpResultOk;
    }
};

// An object on the plain composited base: draws nothing.
class Silent final : public SeGuiCompositedGfxBase
{
public:
    using SeGuiCompositedGfxBase::captureMouse;
    using SeGuiCompositedGfxBase::hasMouseCapture;
    using SeGuiCompositedGfxBase::invalidate;
    using SeGuiCompositedGfxBase::releaseMouseCapture;
};

// Asks an object for an interface and returns what was written to the pointer. On success the
// caller holds one more reference and has to release it. The result code is stored only if answer
// is given.
void* asked(gmpi::IMpUnknown* object, const gmpi::MpGuid& iid, int32_t* answer = nullptr)
{
    // Starts as a non-null value that is never dereferenced. A null result then proves that
    // queryInterface cleared the pointer on refusal, rather than leaving it as it was.
    void* pointer = reinterpret_cast<void*>(1);
    const int32_t result = object->queryInterface(iid, &pointer);
    if (answer)
        *answer = result;
    return pointer;
}
} // namespace

TEST(CompositedDrawing, OnlyDrawingObjectsAnswerTheDrawingInterface)
{
    Silent silent;
    int32_t answer = 0;
    EXPECT_EQ(asked(static_cast<gmpi::IMpUserInterface*>(&silent), gmpi::MP_IID_COMPOSITED_DRAWING, &answer), nullptr);
    EXPECT_EQ(answer, gmpi::MpResultUnsupported);

    // Created with new and not deleted here, because the test follows the count down to 0. It
    // starts at 1, and the successful query below makes it 2.
    auto* drawing = new Drawing;
    gmpi::IMpUnknown* primary = static_cast<gmpi::IMpUserInterface*>(drawing);
    void* table = asked(primary, gmpi::MP_IID_COMPOSITED_DRAWING, &answer);
    EXPECT_EQ(answer, gmpi::MpResultOk);
    // Each base with virtual functions has its own address inside the object, so the answer must
    // be this very base and not merely some pointer to the object.
    EXPECT_EQ(table, static_cast<gmpi::IMpCompositedDrawing*>(drawing));
    EXPECT_EQ(drawing->count(), 2);
    // One identity, one count through the added table.
    void* back = nullptr;
    // This query raises the count to 3, which is why the two releases that follow answer 2 and 1.
    EXPECT_EQ(callAt<int32_t>(table, at::unknown::queryInterface, &gmpi::MP_IID_UNKNOWN, &back), gmpi::MpResultOk);
    // Asking for the unknown interface must give the same pointer whichever table is asked, as
    // callers compare these pointers to tell whether two interfaces belong to one object.
    EXPECT_EQ(back, primary);
    EXPECT_EQ(callAt<int32_t>(table, at::unknown::release), 2);
    EXPECT_EQ(callAt<int32_t>(table, at::unknown::release), 1);
    // Everything the composited base answers, it still answers.
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_GUI_PLUGIN, &gmpi::MP_IID_LEGACY_INITIALIZATION,
                                    &gmpi::SE_IID_GRAPHICS_COMPOSITED})
    {
        // The returned pointer is dropped, but its reference is given back through primary. That
        // works because the interfaces share one count, which returns to 1 each time round.
        EXPECT_NE(asked(primary, *iid), nullptr);
        EXPECT_EQ(primary->release(), 1);
    }
    // Gives up the reference from the creation. Neither drawing nor table may be used after this.
    EXPECT_EQ(callAt<int32_t>(table, at::unknown::release), 0);
}

TEST(CompositedDrawing, DrawAndPointerReachTheHooksByPosition)
{
    Drawing drawing;
    void* table = static_cast<gmpi::IMpCompositedDrawing*>(&drawing);
    MpRect rect;
    // Only two edges are set. The expected fill of 30 by 20 relies on the other two being zero in
    // a new MpRect.
    rect.bottom = 20;
    rect.right = 30;
    drawing.setBounds(rect);

    mpsdk_render::RecordingContext recording;
    // The context takes calls only between beginDraw and endDraw; outside them the fill would be
    // refused and draw would not answer Ok.
    recording.context.beginDraw();
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::draw, recording.context.forModule()), gmpi::MpResultOk);
    recording.context.endDraw();
    EXPECT_EQ(recording.recording.operations(), std::vector<std::string>{"fillRect 0 0 30 20"});

    // Two flags combined and a negative coordinate must arrive unchanged: a position outside the
    // object is passed on, not clamped or refused.
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::onPointerDown,
                              gmpi::MP_POINTER_LEFT | gmpi::MP_MODIFIER_SHIFT, 1.5f, -2.0f),
              gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::onPointerMove, gmpi::MP_POINTER_LEFT, 3.0f, 4.0f),
              gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::onPointerUp, 0, 5.0f, 6.0f), gmpi::MpResultOk);
    // Stops the test on a wrong count, since the lines below index the list and would read past
    // its end.
    ASSERT_EQ(drawing.pointers.size(), 3u);
    EXPECT_EQ(drawing.pointers[0].kind, 'd');
    EXPECT_EQ(drawing.pointers[0].flags, gmpi::MP_POINTER_LEFT | gmpi::MP_MODIFIER_SHIFT);
    EXPECT_EQ(drawing.pointers[0].x, 1.5f);
    EXPECT_EQ(drawing.pointers[0].y, -2.0f);
    EXPECT_EQ(drawing.pointers[1].kind, 'm');
    EXPECT_EQ(drawing.pointers[2].kind, 'u');
    EXPECT_EQ(drawing.pointers[2].y, 6.0f);
}

TEST(CompositedDrawing, FailuresInsideTheObjectAnswerFailAndLeaveItUsable)
{
    Drawing drawing;
    void* table = static_cast<gmpi::IMpCompositedDrawing*>(&drawing);
    // raise is still off, so this failure comes from the null pointer alone. The drawContent hook
    // takes a reference, so the null has to be caught before it is called.
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::draw, static_cast<gmpi::IMpDrawingContext*>(nullptr)),
              gmpi::MpResultFail);

    drawing.raise = true;
    mpsdk_render::RecordingContext recording;
    recording.context.beginDraw();
    // The hook's exception has to be turned into a result code inside the object, as the caller on
    // the other side of the table sees only an integer.
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::draw, recording.context.forModule()), gmpi::MpResultFail);
    for (int position : {at::compositedDrawing::onPointerDown, at::compositedDrawing::onPointerMove,
                         at::compositedDrawing::onPointerUp})
        EXPECT_EQ(callAt<int32_t>(table, position, 0, 1.0f, 1.0f), gmpi::MpResultFail) << position;
    // Filled with a known size beforehand, so that a failed call which still wrote to it would
    // show.
    MpSize size{5, 5};
    EXPECT_EQ(drawing.desiredSize(MpSize{10, 10}, &size), gmpi::MpResultFail);
    EXPECT_EQ(size.width, 5); // nothing written

    drawing.raise = false;
    // The recording context is still open, since a failed draw does not close it, and the same
    // object draws again once its hook stops throwing.
    EXPECT_EQ(callAt<int32_t>(table, at::compositedDrawing::draw, recording.context.forModule()), gmpi::MpResultOk);
}

TEST(CompositedDrawing, ObjectsWithoutDrawingHooksTakeNoPointer)
{
    // Overrides nothing, so the calls below show what the base answers by itself.
    class Plain final : public SeGuiCompositedDrawingBase
    {
    };
    Plain plain;
    mpsdk_render::RecordingContext recording;
    recording.context.beginDraw();
    // Drawing nothing counts as success, whereas the pointer calls below answer Unsupported. That
    // is a different answer from the Fail given when a hook throws.
    EXPECT_EQ(plain.draw(recording.context.forModule()), gmpi::MpResultOk);
    EXPECT_TRUE(recording.recording.operations().empty());
    EXPECT_EQ(plain.onPointerDown(gmpi::MP_POINTER_LEFT, 1, 1), gmpi::MpResultUnsupported);
    EXPECT_EQ(plain.onPointerMove(0, 1, 1), gmpi::MpResultUnsupported);
    EXPECT_EQ(plain.onPointerUp(0, 1, 1), gmpi::MpResultUnsupported);
}

TEST(CompositedDrawing, SizeAndBoundsAreHooksADerivedClassRefines)
{
    Drawing drawing;
    // Positions count from the start of one interface's table, so the object must first be cast to
    // the interface that owns desiredSize and setBounds.
    void* sizing = static_cast<ISeGraphicsComposited*>(&drawing);
    MpSize size;
    EXPECT_EQ(callAt<int32_t>(sizing, at::graphicsComposited::desiredSize, MpSize{300, 2}, &size), gmpi::MpResultOk);
    EXPECT_EQ(size.width, 600);
    EXPECT_EQ(size.height, 7);
    MpRect rect{1, 2, 3, 4};
    EXPECT_EQ(callAt<int32_t>(sizing, at::graphicsComposited::setBounds, rect), gmpi::MpResultOk);
    // The second of the four values given ends up in bottom, so a rectangle passed with its fields
    // in another order would be noticed.
    EXPECT_EQ(drawing.bounds.bottom, 2);
    EXPECT_EQ(drawing.boundsCalls, 1);

    // The plain base keeps its clamp.
    Silent silent;
    // The same 300 by 2 that Drawing doubled is here cut to a width of 100 and raised to a height
    // of 15.
    EXPECT_EQ(silent.desiredSize(MpSize{300, 2}, &size), gmpi::MpResultOk);
    EXPECT_EQ(size.width, 100);
    EXPECT_EQ(size.height, 15);
}

TEST(CompositedDrawing, RequestsWithoutAHostAnswerFailInsteadOfCrashing)
{
    // No host is ever set on this object. Requests that need one answer Fail, while the capture
    // question, which has no result code, answers false.
    Silent silent;
    EXPECT_EQ(silent.invalidate(), gmpi::MpResultFail);
    EXPECT_FALSE(silent.hasMouseCapture());
    EXPECT_EQ(silent.captureMouse(), gmpi::MpResultFail);
    EXPECT_EQ(silent.releaseMouseCapture(), gmpi::MpResultFail);
}

TEST(CompositedDrawing, ColoursFromGamma22LevelsAreReencodedAsSrgb)
{
    // The ends of the scale are compared exactly, because 0 and 1 stay the same under both curves.
    // Alpha is not a colour level and passes through unconverted.
    const MpColour black = colourFromGamma22(0, 0, 0);
    const MpColour white = colourFromGamma22(255, 255, 255, 0.5f);
    EXPECT_EQ(black.red, 0.0f);
    EXPECT_EQ(white.blue, 1.0f);
    EXPECT_EQ(white.alpha, 0.5f);
    // Gamma 2.2 and sRGB nearly agree in the middle, and part at the dark end,
    // where sRGB's straight segment lifts the level.
    EXPECT_NEAR(colourFromGamma22(128, 0, 0).red, 128.0f / 255.0f, 0.01f);
    // Level 3 is about 0.0118. Raised to 2.2 it becomes about 0.00006, and sRGB's straight part
    // multiplies that by 12.92, giving about 0.0007, well below the plain level.
    EXPECT_LT(colourFromGamma22(0, 3, 0).green, 3.0f / 255.0f);
    // These levels are already sRGB, so they are only divided by 255: 51 becomes 0.2, with no
    // curve applied.
    const MpColour plain = colourFromSrgb8(255, 0, 51);
    EXPECT_EQ(plain.red, 1.0f);
    EXPECT_FLOAT_EQ(plain.blue, 0.2f);
}
