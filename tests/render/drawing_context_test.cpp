// The checked drawing context a host hands a module: every operation with
// bad arguments answers MpResultFail, reaches no backend, and leaves the
// context working; what is well formed reaches the backend as it was asked,
// called by table position as a module calls it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "render/CairoBackend.h"
#include <mpsdk/render/RecordingBackend.h>
#include "support/TableCall.h"
#include "support/TablePositions.h"

using testing_host::callAt;
namespace at = testing_host::positions::drawingContext;

// Written in C, hence the C linkage, without which the linker would look for a C++ name. It
// receives the context as a bare pointer.
extern "C" int drawFromC(void* context);

namespace
{
// Comparisons such as less-than and greater-than are false for NaN, so a check written as "below
// the minimum or above the maximum" would let it through. That is why it is tried apart from
// values merely out of range.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// One refused call: what sets the context up (may be empty), the call.
struct BadCall
{
    // Printed when an expectation fails, as the loops give no other hint of which entry was
    // running.
    const char* name;
    // Receives the context's table and returns the answer to the one bad call.
    std::function<int32_t(void*)> call;
    // Must itself be well formed: the test counts exactly one refusal per entry, and a refused
    // set-up would make it two.
    std::function<void(void*)> before = {};
};

// Draws text at 0, 0 in a rectangle 20 high. The defaults are acceptable values, so an entry that
// spoils one argument is refused for that one alone. count is in bytes, not characters.
int32_t text(void* context, const char* utf8, int32_t count, float size = 12, float width = 50, int32_t align = 0)
{
    return callAt<int32_t>(context, at::drawText, utf8, count, size, 0.0f, 0.0f, width, 20.0f, align);
}

// Gives lineTo and cubicTo a current point, so that they are refused for their bad coordinate and
// not for a missing start.
void moveFirst(void* context)
{
    callAt<int32_t>(context, at::moveTo, 1.0f, 1.0f);
}

// Leaves a translation on top of the stack, so that a popClip after it meets the wrong kind of
// push rather than an empty stack.
void pushTranslation(void* context)
{
    callAt<int32_t>(context, at::pushTranslation, 1.0f, 1.0f);
}

// Builds the calls that must be refused, each with one thing wrong. Their order matters to the
// test that runs them all on one context: the entries needing no current point come before those
// using moveFirst, and the pops on an empty stack before the one using pushTranslation. Moved
// behind them, they would no longer meet the state their names promise.
std::vector<BadCall> badCalls()
{
    // One byte over the limit of 65536. The lambda keeps its own copy, because this string is gone
    // when the function returns.
    const std::string tooLong(65537, 'a');
    // Captured by value for the same reason. Those lambdas are mutable because measureText takes
    // the address of their copy as a place to write to.
    gmpi::MpSizeF size;
    return {
        {"setColour NaN", [](void* c) { return callAt<int32_t>(c, at::setColour, nan, 0.0f, 0.0f, 1.0f); }},
        {"setColour below 0", [](void* c) { return callAt<int32_t>(c, at::setColour, 0.0f, -0.1f, 0.0f, 1.0f); }},
        {"setColour above 1", [](void* c) { return callAt<int32_t>(c, at::setColour, 0.0f, 0.0f, 1.5f, 1.0f); }},
        {"setColour alpha infinite", [](void* c) { return callAt<int32_t>(c, at::setColour, 0.0f, 0.0f, 0.0f, inf); }},
        {"setLineWidth 0", [](void* c) { return callAt<int32_t>(c, at::setLineWidth, 0.0f); }},
        {"setLineWidth negative", [](void* c) { return callAt<int32_t>(c, at::setLineWidth, -1.0f); }},
        {"setLineWidth NaN", [](void* c) { return callAt<int32_t>(c, at::setLineWidth, nan); }},
        {"setLineWidth huge", [](void* c) { return callAt<int32_t>(c, at::setLineWidth, 1001.0f); }},
        {"fillRect NaN x", [](void* c) { return callAt<int32_t>(c, at::fillRect, nan, 0.0f, 1.0f, 1.0f); }},
        {"fillRect infinite y", [](void* c) { return callAt<int32_t>(c, at::fillRect, 0.0f, -inf, 1.0f, 1.0f); }},
        {"fillRect negative width", [](void* c) { return callAt<int32_t>(c, at::fillRect, 0.0f, 0.0f, -1.0f, 1.0f); }},
        {"fillRect far away", [](void* c) { return callAt<int32_t>(c, at::fillRect, 2e6f, 0.0f, 1.0f, 1.0f); }},
        {"strokeRect huge height", [](void* c) { return callAt<int32_t>(c, at::strokeRect, 0.0f, 0.0f, 1.0f, 3e6f); }},
        {"fillRoundedRect negative radius",
         [](void* c) { return callAt<int32_t>(c, at::fillRoundedRect, 0.0f, 0.0f, 9.0f, 9.0f, -1.0f); }},
        {"strokeRoundedRect NaN radius",
         [](void* c) { return callAt<int32_t>(c, at::strokeRoundedRect, 0.0f, 0.0f, 9.0f, 9.0f, nan); }},
        {"fillEllipse NaN", [](void* c) { return callAt<int32_t>(c, at::fillEllipse, 0.0f, 0.0f, nan, 9.0f); }},
        {"strokeEllipse negative height",
         [](void* c) { return callAt<int32_t>(c, at::strokeEllipse, 0.0f, 0.0f, 9.0f, -9.0f); }},
        {"moveTo NaN", [](void* c) { return callAt<int32_t>(c, at::moveTo, nan, 0.0f); }},
        {"lineTo without a current point", [](void* c) { return callAt<int32_t>(c, at::lineTo, 1.0f, 1.0f); }},
        {"closePath without a current point", [](void* c) { return callAt<int32_t>(c, at::closePath); }},
        {"lineTo infinite", [](void* c) { return callAt<int32_t>(c, at::lineTo, inf, 1.0f); }, moveFirst},
        {"cubicTo NaN control point",
         [](void* c) { return callAt<int32_t>(c, at::cubicTo, 0.0f, nan, 0.0f, 0.0f, 1.0f, 1.0f); }, moveFirst},
        {"drawText null", [](void* c) { return text(c, nullptr, 3); }},
        {"drawText negative count", [](void* c) { return text(c, "abc", -1); }},
        {"drawText not UTF-8", [](void* c) { return text(c, "a\xC3(", 3); }},
        {"drawText encoded surrogate", [](void* c) { return text(c, "\xED\xA0\x80", 3); }},
        {"drawText cut sequence", [](void* c) { return text(c, "\xE2\x82", 2); }},
        {"drawText longer than 65536 bytes", [tooLong](void* c) { return text(c, tooLong.data(), 65537); }},
        {"drawText size 0", [](void* c) { return text(c, "abc", 3, 0.0f); }},
        {"drawText size NaN", [](void* c) { return text(c, "abc", 3, nan); }},
        {"drawText size above 1000", [](void* c) { return text(c, "abc", 3, 1001.0f); }},
        {"drawText negative width", [](void* c) { return text(c, "abc", 3, 12.0f, -5.0f); }},
        {"drawText left and right at once", [](void* c) { return text(c, "abc", 3, 12.0f, 50.0f, 3); }},
        {"drawText middle and bottom at once", [](void* c) { return text(c, "abc", 3, 12.0f, 50.0f, 12); }},
        {"drawText unknown alignment bit", [](void* c) { return text(c, "abc", 3, 12.0f, 50.0f, 0x100); }},
        {"measureText null size", [](void* c) { return callAt<int32_t>(c, at::measureText, "a", 1, 12.0f, nullptr); }},
        {"measureText not UTF-8",
         [size](void* c) mutable { return callAt<int32_t>(c, at::measureText, "\xFF", 1, 12.0f, &size); }},
        {"measureText negative size",
         [size](void* c) mutable { return callAt<int32_t>(c, at::measureText, "a", 1, -12.0f, &size); }},
        {"pushClip NaN", [](void* c) { return callAt<int32_t>(c, at::pushClip, 0.0f, 0.0f, nan, 1.0f); }},
        {"pushClip negative", [](void* c) { return callAt<int32_t>(c, at::pushClip, 0.0f, 0.0f, 1.0f, -1.0f); }},
        {"pushTranslation infinite", [](void* c) { return callAt<int32_t>(c, at::pushTranslation, inf, 0.0f); }},
        {"popClip with nothing pushed", [](void* c) { return callAt<int32_t>(c, at::popClip); }},
        {"popTranslation with nothing pushed", [](void* c) { return callAt<int32_t>(c, at::popTranslation); }},
        {"popClip over a translation", [](void* c) { return callAt<int32_t>(c, at::popClip); }, pushTranslation},
    };
}

// The checked context over a recording backend, open for drawing.
struct Recording
{
    // Declared before table, since members are initialised in order of declaration and table is
    // taken from this one.
    mpsdk_render::RecordingContext recording;
    // Points into recording, so it is usable only as long as this struct lives, though it stays
    // valid after endDraw.
    void* table = recording.context.forModule();
    // Only opens the context. A test that needs the end of a draw call has to call endDraw itself.
    Recording() { recording.context.beginDraw(); }
    // Returns the live list, not a copy, so it grows with later drawing calls.
    const std::vector<std::string>& operations() const { return recording.recording.operations(); }
};
} // namespace

TEST(DrawingContext, EveryBadCallIsRefusedAndReachesNoBackend)
{
    for (const BadCall& bad : badCalls())
    {
        // A fresh context for each entry, so that neither state nor the refusal count carries over
        // from the one before.
        Recording context;
        if (bad.before)
            bad.before(context.table);
        // Copied after the set-up, because that may already have recorded something, as
        // pushTranslation does. A reference would change along with the list and the comparison
        // below could never fail.
        const std::vector<std::string> before = context.operations();
        EXPECT_EQ(bad.call(context.table), gmpi::MpResultFail) << bad.name;
        EXPECT_EQ(context.operations(), before) << bad.name;
        // One bad call counts as one refusal, and the set-up as none.
        EXPECT_EQ(context.recording.context.refusalCount(), 1u) << bad.name;
        // Still working afterwards.
        EXPECT_EQ(callAt<int32_t>(context.table, at::fillRect, 0.0f, 0.0f, 1.0f, 1.0f), gmpi::MpResultOk) << bad.name;
    }
}

TEST(DrawingContext, ACairoHostStaysUpThroughEveryBadCall)
{
    mpsdk_render::CairoBackend picture(20, 20);
    mpsdk_render::CheckedDrawingContext context(picture);
    context.beginDraw();
    // Unlike the test above, this one keeps a single context throughout, so whatever the set-ups
    // leave behind piles up while the bad calls go on.
    for (const BadCall& bad : badCalls())
    {
        if (bad.before)
            bad.before(context.forModule());
        EXPECT_EQ(bad.call(context.forModule()), gmpi::MpResultFail) << bad.name;
    }
    // The last entry leaves its translation pushed. Ending the draw call pops it, so the next one
    // starts at the plain origin.
    context.endDraw();
    context.beginDraw();
    void* table = context.forModule();
    EXPECT_EQ(callAt<int32_t>(table, at::setColour, 1.0f, 0.0f, 0.0f, 1.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(table, at::fillRect, 0.0f, 0.0f, 20.0f, 20.0f), gmpi::MpResultOk);
    context.endDraw();
    // The pixel reads as alpha, red, green, blue, a byte each: opaque red.
    EXPECT_EQ(picture.pixel(10, 10), 0xFFFF0000u);
}

TEST(DrawingContext, WellFormedCallsReachTheBackendAsAsked)
{
    Recording context;
    void* c = context.table;
    EXPECT_EQ(callAt<int32_t>(c, at::setColour, 1.0f, 0.5f, 0.0f, 0.25f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::setLineWidth, 2.5f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::strokeRect, 1.0f, 2.0f, 3.0f, 4.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::fillRoundedRect, 0.0f, 0.0f, 10.0f, 4.0f, 9.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::fillEllipse, 0.0f, 0.0f, 0.0f, 4.0f), gmpi::MpResultOk); // empty: nothing
    EXPECT_EQ(callAt<int32_t>(c, at::strokeEllipse, -1.0f, -1.0f, 2.0f, 2.0f), gmpi::MpResultOk);
    // The path calls leave no operations of their own. The context collects the pieces and hands
    // them over as one line when the path is filled or stroked.
    EXPECT_EQ(callAt<int32_t>(c, at::beginPath), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::moveTo, 0.0f, 0.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::lineTo, 5.0f, 0.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::cubicTo, 6.0f, 1.0f, 6.0f, 4.0f, 5.0f, 5.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::closePath), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::fillPath), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::strokePath), gmpi::MpResultOk); // the path was used up: nothing
    EXPECT_EQ(callAt<int32_t>(c, at::pushClip, 1.0f, 1.0f, 8.0f, 8.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::pushTranslation, 2.0f, 3.0f), gmpi::MpResultOk);
    // Five bytes but four characters, as the last one takes two. Centre and middle combined appear
    // as the 5 at the end of the recorded line.
    EXPECT_EQ(text(c, "a\tb\xC3\xA9", 5, 10.0f, 30.0f, gmpi::MP_TEXT_ALIGN_CENTRE | gmpi::MP_TEXT_ALIGN_MIDDLE),
              gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::popTranslation), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::popClip), gmpi::MpResultOk);
    gmpi::MpSizeF size;
    // Four bytes, three characters: 3 times 0.6 times 10 gives the width of 18, so the bytes are
    // not what is counted. Measuring leaves no operation behind.
    EXPECT_EQ(callAt<int32_t>(c, at::measureText, "ab\xC3\xA9", 4, 10.0f, &size), gmpi::MpResultOk);
    EXPECT_FLOAT_EQ(size.width, 18.0f); // three characters at 0.6 of the size
    EXPECT_FLOAT_EQ(size.height, 12.0f);

    // The whole list is compared, so an extra operation fails the test just as a missing one does.
    // The empty ellipse, the second use of the path and the measuring must therefore be absent.
    const std::vector<std::string> expected = {
        "setColour 1 0.5 0 0.25",
        "setLineWidth 2.5",
        "strokeRect 1 2 3 4",
        "fillRoundedRect 0 0 10 4 2", // radius reduced to half the shorter side
        "strokeEllipse -1 -1 2 2",
        "fillPath M 0 0 L 5 0 C 6 1 6 4 5 5 Z",
        "pushClip 1 1 8 8",
        "pushTranslation 2 3",
        "drawText \"ab\xC3\xA9\" 10 0 0 30 20 5", // the tab draws nothing
        "pop",
        "pop",
    };
    EXPECT_EQ(context.operations(), expected);
    // Drawing something empty is not a refusal: it answers Ok, does nothing and is not counted.
    EXPECT_EQ(context.recording.context.refusalCount(), 0u);
}

TEST(DrawingContext, AHugePathIsRefusedWholeAndTheNextOneWorks)
{
    Recording context;
    void* c = context.table;
    // Takes up the first of the 100000 places, which leaves room for 99999 lines.
    ASSERT_EQ(callAt<int32_t>(c, at::moveTo, 0.0f, 0.0f), gmpi::MpResultOk);
    int32_t refused = 0;
    for (int i = 1; i < 100005; ++i)
        if (callAt<int32_t>(c, at::lineTo, static_cast<float>(i % 100), 1.0f) != gmpi::MpResultOk)
            ++refused;
    EXPECT_EQ(refused, 5); // the moveTo and 100004 lines: 5 elements past 100000
    // The 100000 accepted pieces are not drawn either. Once a piece was refused, the path would
    // have the wrong shape, so the stroke fails and nothing reaches the backend.
    EXPECT_EQ(callAt<int32_t>(c, at::strokePath), gmpi::MpResultFail);
    EXPECT_TRUE(context.operations().empty());
    // The refused path is gone; a new one draws.
    EXPECT_EQ(callAt<int32_t>(c, at::moveTo, 0.0f, 0.0f), gmpi::MpResultOk);
    // The earlier stroke cleared both the pieces and the mark of failure, otherwise this short
    // path would fail too or come out with old pieces in it.
    EXPECT_EQ(callAt<int32_t>(c, at::lineTo, 1.0f, 1.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::strokePath), gmpi::MpResultOk);
    EXPECT_EQ(context.operations(), std::vector<std::string>{"strokePath M 0 0 L 1 1"});
}

TEST(DrawingContext, PushesAreBoundedAndWhatIsLeftIsPoppedAtTheEnd)
{
    Recording context;
    void* c = context.table;
    // Stops at the first refused push, since the expectations below rely on exactly 64 being open.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(callAt<int32_t>(c, at::pushClip, 0.0f, 0.0f, 5.0f, 5.0f), gmpi::MpResultOk) << i;
    EXPECT_EQ(callAt<int32_t>(c, at::pushClip, 0.0f, 0.0f, 5.0f, 5.0f), gmpi::MpResultFail);
    // No translation was pushed so far, so this refusal shows that clips and translations share
    // one limit of 64.
    EXPECT_EQ(callAt<int32_t>(c, at::pushTranslation, 1.0f, 1.0f), gmpi::MpResultFail);
    context.recording.context.endDraw();
    // Read after endDraw, which records how many pushes it had to undo. The two refused pushes are
    // not among them.
    EXPECT_EQ(context.recording.context.pushesLeftAtEnd(), 64u);
    const auto& operations = context.operations();
    // The backend gets one pop for each push left open, so its own stack is back in balance before
    // the next draw call.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "pop"), 64);

    // Translations may not carry the origin beyond the coordinate range.
    context.recording.context.beginDraw();
    // Accepted by itself, but with the next one the origin would lie at 1100000. The sum is what
    // is checked, not each step.
    EXPECT_EQ(callAt<int32_t>(c, at::pushTranslation, 900000.0f, 0.0f), gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(c, at::pushTranslation, 200000.0f, 0.0f), gmpi::MpResultFail);
    EXPECT_EQ(callAt<int32_t>(c, at::popTranslation), gmpi::MpResultOk);
    // The very push refused above is accepted now, because the pop took the origin back to 0.
    EXPECT_EQ(callAt<int32_t>(c, at::pushTranslation, 200000.0f, 0.0f), gmpi::MpResultOk);
}

TEST(DrawingContext, AContextKeptPastItsDrawCallRefusesEverything)
{
    Recording context;
    // The table pointer remains valid after this, as the host's object still exists, but the
    // drawing calls through it are refused.
    context.recording.context.endDraw();
    void* c = context.table;
    EXPECT_EQ(callAt<int32_t>(c, at::fillRect, 0.0f, 0.0f, 1.0f, 1.0f), gmpi::MpResultFail);
    EXPECT_EQ(callAt<int32_t>(c, at::setColour, 0.0f, 0.0f, 0.0f, 1.0f), gmpi::MpResultFail);
    EXPECT_TRUE(context.operations().empty());
    // Stops the test before the next line would index an empty list.
    ASSERT_FALSE(context.recording.context.refusals().empty());
    // The refusals are kept in order, each with the operation's name and the reason, so the
    // fillRect comes first.
    EXPECT_EQ(context.recording.context.refusals()[0], "fillRect: called outside a draw call");
    // Counting through the table works all the same, and never ends the host's object.
    EXPECT_EQ(callAt<int32_t>(c, testing_host::positions::unknown::addRef), 2);
    EXPECT_EQ(callAt<int32_t>(c, testing_host::positions::unknown::release), 1);
}

TEST(DrawingContext, CairoDrawsWhatItIsAsked)
{
    mpsdk_render::CairoBackend picture(40, 40);
    mpsdk_render::CheckedDrawingContext context(picture);
    context.beginDraw();
    void* c = context.forModule();
    // A translated, clipped blue square: only the clipped part shows.
    callAt<int32_t>(c, at::setColour, 0.0f, 0.0f, 1.0f, 1.0f);
    // Pushed before the clip, so the clip is measured from the moved origin: it covers 10 to 20
    // across and 22 to 32 down in the picture.
    callAt<int32_t>(c, at::pushTranslation, 10.0f, 22.0f);
    callAt<int32_t>(c, at::pushClip, 0.0f, 0.0f, 10.0f, 10.0f);
    // Would reach 40 across and 52 down if nothing held it back, so the clip alone limits the
    // blue.
    callAt<int32_t>(c, at::fillRect, 0.0f, 0.0f, 30.0f, 30.0f);
    // Popped in the reverse order of the pushes, as a popClip with a translation on top is
    // refused.
    callAt<int32_t>(c, at::popClip);
    callAt<int32_t>(c, at::popTranslation);
    // Half-transparent green over nothing, premultiplied by Cairo.
    callAt<int32_t>(c, at::setColour, 0.0f, 1.0f, 0.0f, 0.5f);
    // Spans 28 to 38 both ways, with its centre near the pixel read at 33, 33, and does not touch
    // the blue square.
    callAt<int32_t>(c, at::fillEllipse, 28.0f, 28.0f, 10.0f, 10.0f);
    // Text covers some pixels of its rectangle and has a width.
    callAt<int32_t>(c, at::setColour, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(text(c, "Wg", 2, 14.0f, 40.0f), gmpi::MpResultOk);
    gmpi::MpSizeF size;
    EXPECT_EQ(callAt<int32_t>(c, at::measureText, "Wg", 2, 14.0f, &size), gmpi::MpResultOk);
    context.endDraw();

    EXPECT_EQ(picture.pixel(15, 27), 0xFF0000FFu);
    // Inside the filled rectangle but right of the clip's edge at 20, and left of the ellipse, so
    // it must remain untouched.
    EXPECT_EQ(picture.pixel(25, 27), 0u); // clipped away
    // Alpha 0.5 is stored as 0x80, and full green is multiplied by it, so green is 0x80 as well
    // and not 0xFF.
    EXPECT_EQ(picture.pixel(33, 33), 0x80008000u);
    // Width and height depend on the font installed, so only a lower bound is checked.
    EXPECT_GT(size.width, 10.0f);
    EXPECT_GT(size.height, 10.0f);
    int lit = 0;
    // Searches the 40 by 20 rectangle of the text, which ends above the square and the ellipse.
    // Only pure white counts, so the softened edges of the letters are left out, and five such
    // pixels would not yet be enough.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            lit += (picture.pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu ? 1 : 0;
    EXPECT_GT(lit, 5);
}

TEST(DrawingContext, AModuleInCDrawsThroughThePlainTable)
{
    Recording context;
    EXPECT_EQ(drawFromC(context.table), 0); // else the number of the call that answered wrongly
    // The calls made in C must arrive in this order and with these values, which holds only if
    // both languages agree on the table's layout and on how the arguments are passed. The stroked
    // path has just its own two points, as filling used up the one before.
    const std::vector<std::string> expected = {
        "setColour 1 0 0 1",
        "setLineWidth 2",
        "fillRect 1 2 3 4",
        "strokeRect 1 2 3 4",
        "fillRoundedRect 0 0 8 8 2",
        "strokeRoundedRect 0 0 8 8 2",
        "fillEllipse 0 0 4 2",
        "strokeEllipse 0 0 4 2",
        "fillPath M 0 0 L 4 0 C 5 1 5 3 4 4 Z",
        "strokePath M 0 0 L 1 1",
        "pushClip 0 0 9 9",
        "pushTranslation 1 1",
        "drawText \"C\" 10 0 0 20 12 0",
        "pop",
        "pop",
    };
    EXPECT_EQ(context.operations(), expected);
}
