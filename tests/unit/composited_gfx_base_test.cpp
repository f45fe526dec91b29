// The composited drawing base: the empty entry points, the host hand-over
// with its extra interface, and the requests it forwards to the composited
// host. (What all drawing bases share: drawing_base_test.cpp.)

#include <gtest/gtest.h>

#include <string>

#include "gfx_test_objects.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"

using gfx_test::CompositedGui;
using gfx_test::GraphicsHost;
using testing_host::callAt;

namespace at = testing_host::positions;

namespace
{
void* composited(CompositedGui& gui)
{
    // The cast picks the ISeGraphicsComposited part of the object, because callAt needs the
    // address whose table holds the wanted positions. As a void pointer, any other base part would
    // lead to a different table.
    return static_cast<ISeGraphicsComposited*>(&gui);
}
} // namespace

TEST(CompositedGfxBase, EntryPointsAnswerZero)
{
    CompositedGui gui;
    for (int position : at::graphicsComposited::entryPoints)
        EXPECT_EQ(callAt<int32_t>(composited(gui), position), 0) << position;
    // The count is still the initial 1, so none of the entry points took or dropped a reference.
    EXPECT_EQ(gui.count(), 1);
}

TEST(CompositedGfxBase, HandOverTakesBothHostInterfacesAndAnswersTheLastQuery)
{
    GraphicsHost host;
    // An unusual answer makes the host's code recognisable in the result below: the hand-over
    // passes 3 on although both interfaces were delivered.
    host.queryAnswer = 3;
    CompositedGui gui;
    // Through gmpi::IMpLegacyInitialization's table, as a host would.
    void* legacy = static_cast<gmpi::IMpLegacyInitialization*>(&gui);
    EXPECT_EQ(callAt<int32_t>(legacy, at::legacyInitialization::attachHost, host.object()), 3);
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
        // attachHost answers a code, while connectHost throws a text for the same failure. This
        // helper runs the hand-over again to catch that text.
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
    {
        GraphicsHost host;
        host.offersUiHost = false;
        CompositedGui gui;
        EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
        // Must be checked before handOverFailure, which hands the same host over again and so adds
        // to the recorded queries.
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
    // Addresses are compared, not contents, so the base may not hand on a copy of the rectangle.
    // Without an argument the host gets null.
    EXPECT_EQ(host.invalidations[0], &area); // passed on unchanged
    EXPECT_EQ(host.invalidations[1], nullptr);

    EXPECT_FALSE(gui.hasMouseCapture());
    // Any value other than zero means captured, negative ones too. The host's own answer code, 7
    // here, does not affect the result.
    host.captured = -5;
    EXPECT_TRUE(gui.hasMouseCapture());

    // Changed after the hand-over so that the two results below can only come from the capture
    // operations themselves.
    host.answer = gmpi::MpResultFail;
    EXPECT_EQ(gui.captureMouse(), gmpi::MpResultFail);
    EXPECT_EQ(gui.releaseMouseCapture(), gmpi::MpResultFail);
    EXPECT_EQ(host.captureCalls, 1);
    EXPECT_EQ(host.releaseCalls, 1);
}
