// The three drawing bases alike (composited, windowed, windowed with the
// second window host): the interface each adds, answered with that base part
// and counted on the object's one count, the identifiers each refuses, the
// last release through the added table, and the preferred size and rectangle
// through that table. What differs (hand-over, windows, forwarding) is in
// composited_gfx_base_test.cpp and windowed_gfx_*_test.cpp.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "gfx_test_objects.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"

using gfx_test::CompositedGui;
using gfx_test::LegacyWindowGui;
using gfx_test::ModernWindowGui;
using testing_host::callAt;
namespace at = testing_host::positions;

namespace
{
// What a host knows of each base's added interface.
template <class Gui>
struct AddedTable;

// otherDrawingIid and ownHostIid name interfaces the object must refuse: the drawing interface of
// the other kind, and the one that belongs to its host and not to itself.
template <>
struct AddedTable<CompositedGui>
{
    using Interface = ISeGraphicsComposited;
    static constexpr const gmpi::MpGuid& iid = gmpi::SE_IID_GRAPHICS_COMPOSITED;
    static constexpr const gmpi::MpGuid& otherDrawingIid = gmpi::MP_IID_GRAPHICS_WIN_GDI;
    static constexpr const gmpi::MpGuid& ownHostIid = gmpi::MP_IID_COMPOSITED_GFX_HOST;
    static constexpr int desiredSize = at::graphicsComposited::desiredSize;
    static constexpr int setBounds = at::graphicsComposited::setBounds;
};

// Shared by both windowed bases, which add the same interface and differ in the host they work
// with. ownHostIid names the first window host for both.
struct WindowTable
{
    using Interface = IMpGraphicsWinGdi;
    static constexpr const gmpi::MpGuid& iid = gmpi::MP_IID_GRAPHICS_WIN_GDI;
    static constexpr const gmpi::MpGuid& otherDrawingIid = gmpi::SE_IID_GRAPHICS_COMPOSITED;
    static constexpr const gmpi::MpGuid& ownHostIid = gmpi::MP_IID_WINDOW_GFX_HOST;
    static constexpr int desiredSize = at::graphicsWinGdi::desiredSize;
    static constexpr int setBounds = at::graphicsWinGdi::setBounds;
};

template <>
struct AddedTable<LegacyWindowGui> : WindowTable
{
};

template <>
struct AddedTable<ModernWindowGui> : WindowTable
{
};

void* query(void* object, const gmpi::MpGuid& iid, int32_t* answer)
{
    // A refused query has to replace this value with null, so an output left untouched does not
    // pass for a refusal.
    void* out = reinterpret_cast<void*>(0x1); // must be overwritten
    *answer = callAt<int32_t>(object, at::unknown::queryInterface, &iid, &out);
    return out;
}
} // namespace

template <class Gui>
class DrawingBase : public ::testing::Test
{
protected:
    using Table = AddedTable<Gui>;

    // Each cast moves to the start of one base part before the type is dropped. callAt works on
    // the table found at that address, so a pointer to the whole object would not do for all
    // three.
    static void* added(Gui& gui) { return static_cast<typename Table::Interface*>(&gui); }
    static void* primary(Gui& gui) { return static_cast<gmpi::IMpUserInterface*>(&gui); }
    static void* legacy(Gui& gui) { return static_cast<gmpi::IMpLegacyInitialization*>(&gui); }
};

using AllDrawingBases = ::testing::Types<CompositedGui, LegacyWindowGui, ModernWindowGui>;
TYPED_TEST_SUITE(DrawingBase, AllDrawingBases);

TYPED_TEST(DrawingBase, AnswersItsInterfaceWithThatBasePartAndSharesOneCount)
{
    using Table = typename TestFixture::Table;
    // A local object starts with a count of one and must not be released to zero, so the test
    // stops while references remain.
    TypeParam gui;
    int32_t answer = 0;
    void* asked = query(this->primary(gui), Table::iid, &answer);
    EXPECT_EQ(answer, gmpi::MpResultOk);
    EXPECT_EQ(asked, this->added(gui));
    EXPECT_NE(asked, this->primary(gui));
    EXPECT_EQ(gui.count(), 2);

    // Through the added table: the object's identity, count and other
    // interfaces, each with its own base part.
    EXPECT_EQ(query(asked, gmpi::MP_IID_UNKNOWN, &answer), this->primary(gui));
    EXPECT_EQ(query(asked, gmpi::MP_IID_GUI_PLUGIN, &answer), this->primary(gui));
    EXPECT_EQ(query(asked, gmpi::MP_IID_LEGACY_INITIALIZATION, &answer), this->legacy(gui));
    EXPECT_EQ(query(asked, Table::iid, &answer), asked);
    // The four successful queries above raised the count from 2 to 6, whichever part they
    // returned.
    EXPECT_EQ(gui.count(), 6);
    EXPECT_EQ(callAt<int32_t>(asked, at::unknown::addRef), 7);
    EXPECT_EQ(callAt<int32_t>(asked, at::unknown::release), 6);
    EXPECT_EQ(callAt<int32_t>(this->legacy(gui), at::unknown::release), 5);
    EXPECT_EQ(callAt<int32_t>(this->primary(gui), at::unknown::release), 4);
}

TYPED_TEST(DrawingBase, RefusesWhatItDoesNotImplement)
{
    using Table = typename TestFixture::Table;
    TypeParam gui;
    gmpi::MpGuid almost = Table::iid;
    // Differs from the real identifier in one bit of its last byte, so a comparison that skips the
    // end would accept it.
    almost.data4[7] ^= 1;
    for (const gmpi::MpGuid& iid : {almost, Table::otherDrawingIid, gmpi::MP_IID_GUI_PLUGIN2,
                                    gmpi::MP_IID_GUI_PLUGIN2B, Table::ownHostIid})
        for (void* table : {this->added(gui), this->primary(gui)})
        {
            int32_t answer = 0;
            EXPECT_EQ(query(table, iid, &answer), nullptr);
            EXPECT_EQ(answer, gmpi::MpResultUnsupported);
        }
    // Ten queries were refused, five identifiers through two tables, and a refusal must not take a
    // reference.
    EXPECT_EQ(gui.count(), 1);
}

TYPED_TEST(DrawingBase, LastReleaseThroughTheAddedTableDestroys)
{
    int destroyed = 0;
    auto* gui = new TypeParam(&destroyed);
    int32_t answer = 0;
    void* asked = query(this->primary(*gui), TestFixture::Table::iid, &answer);
    // Creation and the query made two references. Releasing one through the main table leaves the
    // object alive for the other.
    EXPECT_EQ(callAt<int32_t>(this->primary(*gui), at::unknown::release), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(callAt<int32_t>(asked, at::unknown::release), 0);
    EXPECT_EQ(destroyed, 1);
}

TYPED_TEST(DrawingBase, DesiredSizeKeepsEachSideWithin15To100)
{
    struct Case
    {
        MpSize suggested;
        MpSize expected;
    };
    // The limits themselves are allowed: 15 and 100 come back unchanged, while 14 becomes 15 and
    // 101 becomes 100. Negative and extreme sides are limited in the same way, each without regard
    // to the other.
    const Case cases[] = {
        {{10, 500}, {15, 100}}, {{100, 15}, {100, 15}}, {{50, 50}, {50, 50}},
        {{-3, 15}, {15, 15}},   {{14, 101}, {15, 100}}, {{16, 99}, {16, 99}},
        {{INT32_MIN, INT32_MAX}, {15, 100}},            {{INT32_MAX, INT32_MIN}, {100, 15}},
    };
    TypeParam gui;
    void* table = this->added(gui);
    for (const Case& c : cases)
    {
        // -1 lies outside the permitted range, so a side that was never written shows up.
        MpSize out{-1, -1};
        EXPECT_EQ(callAt<int32_t>(table, TestFixture::Table::desiredSize, c.suggested, &out), gmpi::MpResultOk);
        EXPECT_EQ(out.width, c.expected.width) << c.suggested.width;
        EXPECT_EQ(out.height, c.expected.height) << c.suggested.height;
    }
    // The cast gives the null argument its proper pointer type for the call. With nowhere to
    // write, the answer must be a failure.
    EXPECT_EQ(callAt<int32_t>(table, TestFixture::Table::desiredSize, MpSize{50, 50}, static_cast<MpSize*>(nullptr)),
              gmpi::MpResultFail);
}

TYPED_TEST(DrawingBase, SetBoundsStoresTheRectangle)
{
    TypeParam gui;
    EXPECT_EQ(gui.bounds.top, 0);
    EXPECT_EQ(gui.bounds.right, 0);
    // The order is top, bottom, left, right, so 10 and 110 are the vertical pair.
    EXPECT_EQ(callAt<int32_t>(this->added(gui), TestFixture::Table::setBounds, MpRect{10, 110, 20, 220}),
              gmpi::MpResultOk);
    EXPECT_EQ(gui.bounds.top, 10);
    EXPECT_EQ(gui.bounds.bottom, 110);
    EXPECT_EQ(gui.bounds.left, 20);
    EXPECT_EQ(gui.bounds.right, 220);
}

TEST(DrawingRectangle, SidesOfAnyRectangleAHostGivesNeverOverflow)
{
    struct Case
    {
        MpRect rect;
        int32_t width;
        int32_t height;
    };
    // Sides are right minus left and bottom minus top, held at the int32_t limits. The negative
    // pair in the fifth case differs by -3187671294, which would wrap around to a positive
    // 1107296002 in 32 bits and must become INT32_MIN. The last case comes to exactly INT32_MAX
    // and needs no limiting. A reversed rectangle keeps its negative sides.
    const Case cases[] = {
        {MpRect{10, 110, 20, 220}, 200, 100},
        {MpRect{110, 10, 220, 20}, -200, -100}, // upside down
        {MpRect{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}, INT32_MAX, INT32_MAX},
        {MpRect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, INT32_MIN, INT32_MIN},
        {MpRect{1073938688, -2113732606, 1073938688, -2113732606}, INT32_MIN, INT32_MIN},
        {MpRect{-1, INT32_MAX - 1, -1, INT32_MAX - 1}, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.rect.width(), c.width) << c.rect.left << " to " << c.rect.right;
        EXPECT_EQ(c.rect.height(), c.height) << c.rect.top << " to " << c.rect.bottom;
    }
}
