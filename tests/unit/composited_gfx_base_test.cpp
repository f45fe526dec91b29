// The composited drawing base: its extra interface and shared count, the
// preferred size and rectangle through the table, the empty entry points,
// the host hand-over with its extra interface, and the requests it forwards
// to the composited host.

#include <gtest/gtest.h>

#include <string>

#include "gfx_test_objects.h"
#include "support/TableCall.h"

using gfx_test::CompositedGui;
using gfx_test::GraphicsHost;
using testing_host::callAt;

namespace
{
void* composited(CompositedGui& gui)
{
    return static_cast<ISeGraphicsComposited*>(&gui);
}
void* primary(CompositedGui& gui)
{
    return static_cast<gmpi::IMpUserInterface*>(&gui);
}

void* query(void* object, const gmpi::MpGuid& iid, int32_t* answer)
{
    void* out = reinterpret_cast<void*>(0x1);
    *answer = callAt<int32_t>(object, 0, &iid, &out);
    return out;
}
} // namespace

TEST(CompositedGfxBase, AnswersItsInterfaceWithThatBasePartAndSharesOneCount)
{
    CompositedGui gui;
    int32_t answer = 0;
    void* asked = query(primary(gui), gmpi::SE_IID_GRAPHICS_COMPOSITED, &answer);
    EXPECT_EQ(answer, gmpi::MpResultOk);
    EXPECT_EQ(asked, composited(gui));
    EXPECT_NE(asked, primary(gui));
    EXPECT_EQ(gui.count(), 2);

    // Through the new table: the object's identity, count and other interfaces.
    EXPECT_EQ(query(asked, gmpi::MP_IID_UNKNOWN, &answer), primary(gui));
    EXPECT_EQ(query(asked, gmpi::MP_IID_LEGACY_INITIALIZATION, &answer),
              static_cast<gmpi::IMpLegacyInitialization*>(&gui));
    EXPECT_EQ(gui.count(), 4);
    EXPECT_EQ(callAt<int32_t>(asked, 1), 5);
    EXPECT_EQ(callAt<int32_t>(asked, 2), 4);
    EXPECT_EQ(callAt<int32_t>(primary(gui), 2), 3);
}

TEST(CompositedGfxBase, RefusesWhatItDoesNotImplement)
{
    CompositedGui gui;
    gmpi::MpGuid almost = gmpi::SE_IID_GRAPHICS_COMPOSITED;
    almost.data4[7] ^= 1;
    for (const gmpi::MpGuid& iid : {almost, gmpi::MP_IID_GRAPHICS_WIN_GDI, gmpi::MP_IID_GUI_PLUGIN2B,
                                    gmpi::MP_IID_COMPOSITED_GFX_HOST})
    {
        int32_t answer = 0;
        EXPECT_EQ(query(composited(gui), iid, &answer), nullptr);
        EXPECT_EQ(answer, gmpi::MpResultUnsupported);
    }
    EXPECT_EQ(gui.count(), 1);
}

TEST(CompositedGfxBase, LastReleaseThroughTheNewTableDestroys)
{
    int destroyed = 0;
    auto* gui = new CompositedGui(&destroyed);
    int32_t answer = 0;
    void* asked = query(composited(*gui), gmpi::SE_IID_GRAPHICS_COMPOSITED, &answer);
    EXPECT_EQ(callAt<int32_t>(primary(*gui), 2), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(callAt<int32_t>(asked, 2), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(CompositedGfxBase, DesiredSizeKeepsEachSideWithin15To100)
{
    struct Case
    {
        MpSize suggested;
        MpSize expected;
    };
    const Case cases[] = {
        {{10, 500}, {15, 100}}, {{100, 15}, {100, 15}}, {{50, 50}, {50, 50}},
        {{-3, 15}, {15, 15}},   {{14, 101}, {15, 100}}, {{INT32_MIN, INT32_MAX}, {15, 100}},
    };
    CompositedGui gui;
    for (const Case& c : cases)
    {
        MpSize out{-1, -1};
        EXPECT_EQ(callAt<int32_t>(composited(gui), 4, c.suggested, &out), gmpi::MpResultOk);
        EXPECT_EQ(out.width, c.expected.width) << c.suggested.width;
        EXPECT_EQ(out.height, c.expected.height) << c.suggested.height;
    }
}

TEST(CompositedGfxBase, SetBoundsStoresTheRectangle)
{
    CompositedGui gui;
    EXPECT_EQ(gui.bounds.top, 0);
    EXPECT_EQ(gui.bounds.right, 0);
    const MpRect rect{10, 110, 20, 220};
    EXPECT_EQ(callAt<int32_t>(composited(gui), 5, rect), gmpi::MpResultOk);
    EXPECT_EQ(gui.bounds.top, 10);
    EXPECT_EQ(gui.bounds.bottom, 110);
    EXPECT_EQ(gui.bounds.left, 20);
    EXPECT_EQ(gui.bounds.right, 220);
}

TEST(CompositedGfxBase, EntryPointsAnswerZero)
{
    CompositedGui gui;
    for (int position : {3, 6, 7, 8, 9, 10})
        EXPECT_EQ(callAt<int32_t>(composited(gui), position), 0) << position;
    EXPECT_EQ(gui.count(), 1);
}

TEST(CompositedGfxBase, HandOverTakesBothHostInterfacesAndAnswersTheLastQuery)
{
    GraphicsHost host;
    host.queryAnswer = 3;
    CompositedGui gui;
    // Through gmpi::IMpLegacyInitialization's table, as a host would.
    void* legacy = static_cast<gmpi::IMpLegacyInitialization*>(&gui);
    EXPECT_EQ(callAt<int32_t>(legacy, 3, host.object()), 3);
    EXPECT_EQ(gui.uiHost(), static_cast<IMpUiHost*>(&host));
    EXPECT_EQ(gui.compositedHost, static_cast<IMpCompositedGfxHost*>(&host));
    ASSERT_EQ(host.queries.size(), 2u);
    EXPECT_TRUE(host.queries[0] == gmpi::MP_IID_UI_HOST);
    EXPECT_TRUE(host.queries[1] == gmpi::MP_IID_COMPOSITED_GFX_HOST);
}

TEST(CompositedGfxBase, HandOverWithoutEitherInterfaceFailsAndKeepsWhatItGot)
{
    {
        GraphicsHost host;
        host.offersCompositedHost = false;
        CompositedGui gui;
        EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
        EXPECT_EQ(gui.uiHost(), static_cast<IMpUiHost*>(&host)); // obtained before the failing query
        EXPECT_EQ(gui.compositedHost, nullptr);
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
    {
        GraphicsHost host;
        host.offersUiHost = false;
        CompositedGui gui;
        EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
        EXPECT_EQ(host.queries.size(), 1u); // stops at the first missing interface
        EXPECT_EQ(gui.compositedHost, nullptr);
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
}

TEST(CompositedGfxBase, ForwardsRequestsToTheCompositedHost)
{
    GraphicsHost host;
    CompositedGui gui;
    ASSERT_EQ(gui.attachHost(host.object()), gmpi::MpResultOk);

    const MpRect area{1, 2, 3, 4};
    EXPECT_EQ(gui.invalidate(&area), host.answer);
    EXPECT_EQ(gui.invalidate(), host.answer);
    ASSERT_EQ(host.invalidations.size(), 2u);
    EXPECT_EQ(host.invalidations[0], &area); // passed on unchanged
    EXPECT_EQ(host.invalidations[1], nullptr);

    EXPECT_FALSE(gui.hasMouseCapture());
    host.captured = -5;
    EXPECT_TRUE(gui.hasMouseCapture());

    host.answer = gmpi::MpResultFail;
    EXPECT_EQ(gui.captureMouse(), gmpi::MpResultFail);
    EXPECT_EQ(gui.releaseMouseCapture(), gmpi::MpResultFail);
    EXPECT_EQ(host.captureCalls, 1);
    EXPECT_EQ(host.releaseCalls, 1);
}
