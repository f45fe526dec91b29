// The windowed drawing bases without opening a window: closing and redrawing
// without one, and the host hand-over with the window-host interfaces each
// requires. (What all drawing bases share: drawing_base_test.cpp.)

#include <gtest/gtest.h>

#include <string>

#include "gfx_test_objects.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"

using gfx_test::GraphicsHost;
using gfx_test::LegacyWindowGui;
using gfx_test::ModernWindowGui;
using testing_host::callAt;

namespace at = testing_host::positions;

namespace
{
// Runs the two bases against a GraphicsHost whose offers switches decide which interfaces it hands
// out and whose queries list records what was asked for, in order. The typed test calls through
// windowTable, which converts to the IMpGraphicsWinGdi part before the type is lost to void*,
// because an object with several bases can hold that part at another address. The hand-over tests
// attach a host and compare the pointers the object stored with the host's own.
template <class Gui>
void* windowTable(Gui& gui)
{
    return static_cast<IMpGraphicsWinGdi*>(&gui);
}
} // namespace

template <class Gui>
class WindowedGfxBase : public ::testing::Test
{
};

using BothWindowedBases = ::testing::Types<LegacyWindowGui, ModernWindowGui>;
TYPED_TEST_SUITE(WindowedGfxBase, BothWindowedBases);

TYPED_TEST(WindowedGfxBase, WithoutWindowDestroyingAndInvalidatingDoNothing)
{
    TypeParam gui;
    EXPECT_EQ(callAt<int32_t>(windowTable(gui), at::graphicsWinGdi::destroyChildWindow), gmpi::MpResultOk);
    // Closing without a window still answers OK, but it must neither unregister the class nor
    // lower the shared window count, which would go below zero here.
    EXPECT_EQ(gui.unregistrations, 0);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 0);
    gui.invalidate();
    EXPECT_FALSE(gui.hasMouseCapture());
}

// Attaches through the legacy initialization table by position, as a host holding only that
// interface would.
TEST(WindowedGfxBaseHandOver, FirstGenerationTakesUiAndWindowHostAndAnswersTheLastQuery)
{
    GraphicsHost host;
    host.offersWindowHost2 = false; // not needed here
    // attachHost has to return this same number, so the answer of the host's query must be passed
    // on unchanged.
    host.queryAnswer = 4;
    LegacyWindowGui gui;
    void* legacy = static_cast<gmpi::IMpLegacyInitialization*>(&gui);
    EXPECT_EQ(callAt<int32_t>(legacy, at::legacyInitialization::attachHost, host.object()), 4);
    EXPECT_EQ(gui.uiHost(), static_cast<IMpUiHost*>(&host));
    EXPECT_EQ(gui.windowHost, static_cast<IMpWindowGfxHost*>(&host));
    ASSERT_EQ(host.queries.size(), 2u);
    EXPECT_TRUE(host.queries[0] == gmpi::MP_IID_UI_HOST);
    EXPECT_TRUE(host.queries[1] == gmpi::MP_IID_WINDOW_GFX_HOST);
}

TEST(WindowedGfxBaseHandOver, SecondBaseAlsoTakesTheSecondWindowHost)
{
    GraphicsHost host;
    host.queryAnswer = 4;
    ModernWindowGui gui;
    EXPECT_EQ(gui.attachHost(host.object()), 4);
    EXPECT_EQ(gui.windowHost, static_cast<IMpWindowGfxHost*>(&host));
    EXPECT_EQ(gui.secondWindowHost(), static_cast<IMpWindowGfxHost2*>(&host));
    // The second window host is asked for last, at index 2, after the two queries the first
    // generation also makes.
    ASSERT_EQ(host.queries.size(), 3u);
    EXPECT_TRUE(host.queries[2] == gmpi::MP_IID_WINDOW_GFX_HOST2);
}

// Takes away one interface at a time. A failed hand-over does not roll back: pointers obtained
// before the missing interface stay set.
TEST(WindowedGfxBaseHandOver, AMissingInterfaceFailsAndKeepsWhatWasObtained)
{
    {
        GraphicsHost host;
        host.offersWindowHost2 = false;
        ModernWindowGui gui;
        EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
        EXPECT_EQ(gui.uiHost(), static_cast<IMpUiHost*>(&host));
        EXPECT_EQ(gui.windowHost, static_cast<IMpWindowGfxHost*>(&host));
        EXPECT_EQ(gui.secondWindowHost(), nullptr);
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
    {
        GraphicsHost host;
        host.offersWindowHost = false;
        LegacyWindowGui gui;
        EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
        EXPECT_EQ(gui.uiHost(), static_cast<IMpUiHost*>(&host));
        EXPECT_EQ(gui.windowHost, nullptr);
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
    {
        GraphicsHost host;
        host.offersUiHost = false;
        ModernWindowGui gui;
        EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
        // The UI host is asked for first, and its absence ends the hand-over after one query. The
        // count is read before handOverFailure, which is given the same host.
        EXPECT_EQ(host.queries.size(), 1u);
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
    {
        ModernWindowGui gui;
        EXPECT_EQ(gui.attachHost(nullptr), gmpi::MpResultFail);
    }
}
