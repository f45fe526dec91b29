// The windowed drawing bases without opening a window: their extra interface
// and shared count, the preferred size and rectangle through the table, and
// the host hand-over with the window-host interfaces each requires.

#include <gtest/gtest.h>

#include <string>

#include "gfx_test_objects.h"
#include "support/TableCall.h"

using gfx_test::GraphicsHost;
using gfx_test::LegacyWindowGui;
using gfx_test::ModernWindowGui;
using testing_host::callAt;

namespace
{
template <class Gui>
void* windowTable(Gui& gui)
{
    return static_cast<IMpGraphicsWinGdi*>(&gui);
}
template <class Gui>
void* primary(Gui& gui)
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

template <class Gui>
class WindowedGfxBase : public ::testing::Test
{
};

using BothWindowedBases = ::testing::Types<LegacyWindowGui, ModernWindowGui>;
TYPED_TEST_SUITE(WindowedGfxBase, BothWindowedBases);

TYPED_TEST(WindowedGfxBase, AnswersItsInterfaceWithThatBasePartAndSharesOneCount)
{
    TypeParam gui;
    int32_t answer = 0;
    void* asked = query(primary(gui), gmpi::MP_IID_GRAPHICS_WIN_GDI, &answer);
    EXPECT_EQ(answer, gmpi::MpResultOk);
    EXPECT_EQ(asked, windowTable(gui));
    EXPECT_NE(asked, primary(gui));
    EXPECT_EQ(gui.count(), 2);

    EXPECT_EQ(query(asked, gmpi::MP_IID_UNKNOWN, &answer), primary(gui));
    EXPECT_EQ(query(asked, gmpi::MP_IID_GUI_PLUGIN, &answer), primary(gui));
    EXPECT_EQ(gui.count(), 4);
    EXPECT_EQ(callAt<int32_t>(asked, 1), 5);
    EXPECT_EQ(callAt<int32_t>(asked, 2), 4);
    void* legacy = static_cast<gmpi::IMpLegacyInitialization*>(&gui);
    EXPECT_EQ(callAt<int32_t>(legacy, 2), 3);
}

TYPED_TEST(WindowedGfxBase, RefusesWhatItDoesNotImplement)
{
    TypeParam gui;
    gmpi::MpGuid almost = gmpi::MP_IID_GRAPHICS_WIN_GDI;
    almost.data4[7] ^= 1;
    for (const gmpi::MpGuid& iid : {almost, gmpi::SE_IID_GRAPHICS_COMPOSITED, gmpi::MP_IID_GUI_PLUGIN2,
                                    gmpi::MP_IID_WINDOW_GFX_HOST})
    {
        int32_t answer = 0;
        EXPECT_EQ(query(windowTable(gui), iid, &answer), nullptr);
        EXPECT_EQ(answer, gmpi::MpResultUnsupported);
    }
    EXPECT_EQ(gui.count(), 1);
}

TYPED_TEST(WindowedGfxBase, LastReleaseThroughTheNewTableDestroys)
{
    int destroyed = 0;
    auto* gui = new TypeParam(&destroyed);
    int32_t answer = 0;
    void* asked = query(primary(*gui), gmpi::MP_IID_GRAPHICS_WIN_GDI, &answer);
    EXPECT_EQ(callAt<int32_t>(primary(*gui), 2), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(callAt<int32_t>(asked, 2), 0);
    EXPECT_EQ(destroyed, 1);
}

TYPED_TEST(WindowedGfxBase, DesiredSizeKeepsEachSideWithin15To100)
{
    struct Case
    {
        MpSize suggested;
        MpSize expected;
    };
    const Case cases[] = {
        {{10, 500}, {15, 100}}, {{50, 50}, {50, 50}},   {{-3, 15}, {15, 15}},
        {{100, 15}, {100, 15}}, {{16, 99}, {16, 99}},   {{INT32_MAX, INT32_MIN}, {100, 15}},
    };
    TypeParam gui;
    for (const Case& c : cases)
    {
        MpSize out{-1, -1};
        EXPECT_EQ(callAt<int32_t>(windowTable(gui), 3, c.suggested, &out), gmpi::MpResultOk);
        EXPECT_EQ(out.width, c.expected.width) << c.suggested.width;
        EXPECT_EQ(out.height, c.expected.height) << c.suggested.height;
    }
}

TYPED_TEST(WindowedGfxBase, SetBoundsStoresTheRectangle)
{
    TypeParam gui;
    EXPECT_EQ(callAt<int32_t>(windowTable(gui), 4, MpRect{10, 110, 20, 220}), gmpi::MpResultOk);
    EXPECT_EQ(gui.bounds.top, 10);
    EXPECT_EQ(gui.bounds.bottom, 110);
    EXPECT_EQ(gui.bounds.left, 20);
    EXPECT_EQ(gui.bounds.right, 220);
}

TYPED_TEST(WindowedGfxBase, WithoutWindowDestroyingAndInvalidatingDoNothing)
{
    TypeParam gui;
    EXPECT_EQ(callAt<int32_t>(windowTable(gui), 6), gmpi::MpResultOk);
    EXPECT_EQ(gui.unregistrations, 0);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 0);
    gui.invalidate();
    EXPECT_FALSE(gui.hasMouseCapture());
}

TEST(WindowedGfxBaseHandOver, FirstGenerationTakesUiAndWindowHostAndAnswersTheLastQuery)
{
    GraphicsHost host;
    host.offersWindowHost2 = false; // not needed here
    host.queryAnswer = 4;
    LegacyWindowGui gui;
    void* legacy = static_cast<gmpi::IMpLegacyInitialization*>(&gui);
    EXPECT_EQ(callAt<int32_t>(legacy, 3, host.object()), 4);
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
    ASSERT_EQ(host.queries.size(), 3u);
    EXPECT_TRUE(host.queries[2] == gmpi::MP_IID_WINDOW_GFX_HOST2);
}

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
        EXPECT_EQ(host.queries.size(), 1u);
        EXPECT_EQ(gfx_test::handOverFailure(gui, host.object()), "host Interfaces not supported");
    }
    {
        ModernWindowGui gui;
        EXPECT_EQ(gui.attachHost(nullptr), gmpi::MpResultFail);
    }
}
