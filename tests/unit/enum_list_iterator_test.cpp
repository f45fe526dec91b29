// EnumListIterator: list and range walks, counting, lookups, and the number
// reader it uses.

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <mpsdk/gui/EnumListIterator.h>

namespace
{
constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();

// One step of a walk. The defaulted comparison lets whole walks be compared as vectors, and the
// output operator below makes a mismatch readable.
struct Item
{
    int32_t index;
    int32_t value;
    std::u16string text;
    bool operator==(const Item&) const = default;
};

// For messages: ASCII as is, anything else as '?'.
std::string ascii(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::ostream& operator<<(std::ostream& os, const Item& item)
{
    return os << "(" << item.index << ", " << item.value << ", '" << ascii(item.text) << "')";
}

// A walk as the dialog code runs it; stops a runaway walk instead of hanging.
std::vector<Item> walk(EnumListIterator& it)
{
    std::vector<Item> items;
    // restart loads the first item and advance the next one; an index of -1 means there is none.
    // An empty list therefore ends before the first push.
    for (it.restart(); it.index != -1 && items.size() < 1000; it.advance())
        items.push_back({it.index, it.value, it.text});
    return items;
}

// The count is stated apart from the items because the two need not agree: "range 3,1" walks
// nothing but counts 3, and ",a" walks two items but counts 1.
struct WalkCase
{
    std::u16string list;
    std::vector<Item> items;
    int32_t count;
};

// An item without "=" takes the value before it plus one, starting from 0: in "a, b=5 ,c" the
// values are 0, 5 and 6. White space around a text is dropped, an empty item between commas is
// kept, and a trailing comma adds none. A range item uses its number as its text, while its index
// still starts at 0.
const std::vector<WalkCase> walkCases = {
    // Lists.
    {u"a, b=5 ,c", {{0, 0, u"a"}, {1, 5, u"b"}, {2, 6, u"c"}}, 3},
    {u"", {}, 0},
    {u"txt", {{0, 0, u"txt"}}, 1},
    {u"a,,b", {{0, 0, u"a"}, {1, 1, u""}, {2, 2, u"b"}}, 3},
    {u"a,b,", {{0, 0, u"a"}, {1, 1, u"b"}}, 3},
    {u",a", {{0, 0, u""}, {1, 1, u"a"}}, 1},
    {u",", {{0, 0, u""}}, 1},
    {u"x=-3,y", {{0, -3, u"x"}, {1, -2, u"y"}}, 2},
    {u"a = 7 , b", {{0, 7, u"a"}, {1, 8, u"b"}}, 2},
    {u"a=5x,b", {{0, 5, u"a"}, {1, 6, u"b"}}, 2},
    {u"x=2,a=b=3", {{0, 2, u"x"}, {1, 0, u"a"}}, 2},              // the first "=" decides; "b=3" is no number
    {u"x=5,a=,b", {{0, 5, u"x"}, {1, 0, u"a"}, {2, 1, u"b"}}, 3}, // "=" without a number reads as 0
    {u"=4", {{0, 4, u""}}, 1},
    {u"big=99999999999,next", {{0, int32Max, u"big"}, {1, int32Min, u"next"}}, 2}, // numbering wraps
    {u"\t a \u00A0,\u0085b\u000B\r\n", {{0, 0, u"a"}, {1, 1, u"b"}}, 2},
    {u"a b , c\u00A0d", {{0, 0, u"a b"}, {1, 1, u"c\u00A0d"}}, 2}, // inner white space stays
    {u"Range 1,2", {{0, 0, u"Range 1"}, {1, 1, u"2"}}, 2},          // the word is case-sensitive
    {u"rang", {{0, 0, u"rang"}}, 1},
    // Ranges.
    {u"range 1,3", {{0, 1, u"1"}, {1, 2, u"2"}, {2, 3, u"3"}}, 3},
    {u"range 3,1", {}, 3},
    {u"range 5", {{0, 5, u"5"}}, 1},
    {u"range ", {{0, 0, u"0"}}, 1},
    {u"rangeX-2,0", {{0, -2, u"-2"}, {1, -1, u"-1"}, {2, 0, u"0"}}, 3}, // any character after the word
    {u"range  1 , 2", {{0, 1, u"1"}, {1, 2, u"2"}}, 2},
    {u"range 2,1x", {}, 2},
    {u"range 1=9,2", {{0, 1, u"1"}, {1, 2, u"2"}}, 2}, // no "=" values in a range
    {u"range 2147483646,99999999999", {{0, 2147483646, u"2147483646"}, {1, int32Max, u"2147483647"}}, 2},
    {u"range -99999999999,-2147483647", {{0, int32Min, u"-2147483648"}, {1, -2147483647, u"-2147483647"}}, 2},
};
} // namespace

TEST(EnumListIterator, WalksAndCounts)
{
    for (const auto& c : walkCases)
    {
        SCOPED_TRACE(ascii(c.list));
        EnumListIterator it(c.list);
        // Asked before any walk, so counting must work on an iterator that was only constructed.
        EXPECT_EQ(it.count(), c.count);
        EXPECT_EQ(walk(it), c.items);
        // The end state stays in place after the walk, and the second walk depends on restart
        // alone to leave it.
        EXPECT_EQ(it.index, -1);
        // After the end, restart begins the same walk again.
        EXPECT_EQ(walk(it), c.items);
    }
}

TEST(EnumListIterator, KeepsTheListAndReadsRangeBounds)
{
    const EnumListIterator list(u"a,b");
    EXPECT_EQ(list.list, u"a,b");
    EXPECT_FALSE(list.isRange);

    const EnumListIterator range(u"range -4,9");
    EXPECT_EQ(range.list, u"range -4,9");
    EXPECT_TRUE(range.isRange);
    // The constructor has already read both bounds: position holds the low one before any restart.
    EXPECT_EQ(range.position, -4);
    EXPECT_EQ(range.high, 9);
}

TEST(EnumListIterator, WordRangeAloneCannotBeConstructed)
{
    try
    {
        // The bare word is taken as the start of a range, yet the character after it is missing.
        // One more character is enough: "range " constructs and walks the single value 0.
        EnumListIterator it(u"range");
        FAIL() << "constructed";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
}

TEST(EnumListIterator, RangeCountNeverOverflows)
{
    // The full span holds 4294967296 values, more than the result type can express, so the count
    // stops at the maximum. Reversed bounds reach the same limit, and equal bounds count 1.
    EXPECT_EQ(EnumListIterator(u"range -2147483648,2147483647").count(), int32Max);
    EXPECT_EQ(EnumListIterator(u"range 2147483647,-2147483648").count(), int32Max);
    EXPECT_EQ(EnumListIterator(u"range 2147483647,2147483647").count(), 1);
}

TEST(EnumListIterator, ContainsSkipsMarkers)
{
    struct Case
    {
        std::u16string list;
        int32_t value;
        bool expected;
    };
    // A marker is a text beginning with four equal characters out of "-", "<", ">" and "|"; what
    // follows them does not matter, but three or a mixture are not enough. A marker still uses up
    // a number: in "a,----,b" it holds 1 and b holds 2, so 1 is not found. In "a,-=-=,b" the first
    // "=" leaves the text "-" with value 0, so the 1 that is found belongs to b.
    const Case cases[] = {
        {u"a,----,b", 1, false}, {u"a,---,b", 1, true},  {u"a,<<<<,b", 1, false}, {u"a,>>>>,b", 1, false},
        {u"a,||||,b", 1, false}, {u"a,-=-=,b", 1, true}, {u"a,----x,b", 1, false}, {u"a,-<<<,b", 1, true},
        {u"a,----,b=1", 1, true}, // the search goes on past a marker
        {u"a,b", 2, false},      {u"", 0, false},          {u"range 3,5", 4, true}, {u"range 3,5", 6, false},
        {u"x=7,y", 8, true},     {u"x=7,y", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ascii(c.list) + " / " + std::to_string(c.value));
        EXPECT_EQ(EnumListIterator(c.list).containsValue(c.value), c.expected);
        // The static form must agree with the member for every case.
        EXPECT_EQ(EnumListIterator::listHasValue(c.list, c.value), c.expected);
    }
}

TEST(EnumListIterator, ContainsIndex)
{
    // One iterator serves all the lookups, so each has to start from the beginning whatever
    // position the one before left.
    EnumListIterator it(u"a=10,----,b=20");
    EXPECT_TRUE(it.containsIndex(0));
    EXPECT_FALSE(it.containsIndex(1)); // a marker
    EXPECT_TRUE(it.containsIndex(2));
    EXPECT_FALSE(it.containsIndex(3));
    // -1 is also what index holds after the end, so it must not be mistaken for a found item.
    EXPECT_FALSE(it.containsIndex(-1));
    EXPECT_TRUE(EnumListIterator(u"range 7,9").containsIndex(2));
    EXPECT_FALSE(EnumListIterator(u"range 7,9").containsIndex(3));
}

TEST(EnumListIterator, ListValueOrFirst)
{
    // y follows x=4 and so holds 5. The value 9 is absent and gives way to the first item's 4,
    // while 5 is present and comes back itself. With no item at all the answer is 0.
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"x=4,y", 9), 4);
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"x=4,y", 5), 5);
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"", 9), 0);
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"----=7,a", 3), 7); // first item taken though a marker
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"----=7,a", 7), 7);
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"range 3,1", 9), 0); // no item walked
    EXPECT_EQ(EnumListIterator::listValueOrFirst(u"range 3,6", 9), 3);
}

TEST(EnumListIterator, WhiteSpace)
{
    for (unsigned u = 0; u <= 0xFF; ++u)
    {
        // Up to 0xFF the set is fixed here and does not depend on the platform: tab to carriage
        // return, space, next line and no-break space.
        const bool expected = (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0;
        EXPECT_EQ(EnumListIterator::isWhiteSpace(static_cast<char16_t>(u)), expected) << u;
    }
    // Above 0xFF the platform decides.
    for (char16_t u : {u'\u1680', u'\u2003', u'\u2028', u'\u200B', u'\u3000', u'\uFEFF', u'\u0100', u'\uFFFF'})
    {
        const bool platform = std::iswspace(static_cast<std::wint_t>(u)) != 0;
        EXPECT_EQ(EnumListIterator::isWhiteSpace(u), platform) << static_cast<unsigned>(u);
        // Trimming has to follow the same rule: the leading character vanishes from the item's
        // text exactly when it counts as white space.
        EnumListIterator it(std::u16string(1, u) + u"a");
        it.restart();
        EXPECT_EQ(it.text, platform ? u"a" : std::u16string(1, u) + u"a");
    }
}

TEST(EnumListIteratorReadInt, Decimal)
{
    struct Case
    {
        std::u16string text;
        int32_t expected;
    };
    // The reader skips white space, takes at most one sign, then reads digits up to the first
    // other character. "+-5" gives 0 because the second sign is no digit. Numbers beyond the
    // limits stop at the nearest one, but leading zeros do not count towards that: the long row
    // ending in 12 is still 12.
    const Case cases[] = {
        {u"42", 42},
        {u"007", 7},
        {u"  -17x", -17},
        {u"+8", 8},
        {u"\u00A0\u0085\t\r\n 9", 9},
        {u"", 0},
        {u"   ", 0},
        {u"abc", 0},
        {u"-", 0},
        {u"+-5", 0},
        {u"- 5", 0},   // no white space after the sign
        {u"1 2", 1},
        {u"\u0663", 0}, // only ASCII digits
        {u"\uFF11", 0},
        {u"2147483647", int32Max},
        {u"2147483648", int32Max},
        {u"-2147483648", int32Min},
        {u"-2147483649", int32Min},
        {u"99999999999999999999999999999999", int32Max},
        {u"-99999999999999999999999999999999", int32Min},
        {u"00000000000000000000000000000000012", 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ascii(c.text));
        EXPECT_EQ(EnumListIterator::readInt(c.text, 10), c.expected);
    }
}

TEST(EnumListIteratorReadInt, OtherBases)
{
    EXPECT_EQ(EnumListIterator::readInt(u"101", 2), 5);
    // Reading stops at a digit the base does not have: "102" in base 2 is read as "10", which is
    // 2.
    EXPECT_EQ(EnumListIterator::readInt(u"102", 2), 2);
    EXPECT_EQ(EnumListIterator::readInt(u"777", 8), 511);
    EXPECT_EQ(EnumListIterator::readInt(u"ff", 16), 255);
    EXPECT_EQ(EnumListIterator::readInt(u"-FF", 16), -255);
    EXPECT_EQ(EnumListIterator::readInt(u"fg", 16), 15);
    EXPECT_EQ(EnumListIterator::readInt(u"0x1f", 16), 0); // no prefix is read
    // Letters count from 10 to 35 in either case, so both are 35 here and the result is 1295.
    EXPECT_EQ(EnumListIterator::readInt(u"zZ", 36), 35 * 36 + 35);
    EXPECT_EQ(EnumListIterator::readInt(u"7fffffff", 16), int32Max);
    EXPECT_EQ(EnumListIterator::readInt(u"80000000", 16), int32Max);
    EXPECT_EQ(EnumListIterator::readInt(u"-80000000", 16), int32Min);
    EXPECT_EQ(EnumListIterator::readInt(u"-80000001", 16), int32Min);
}

TEST(EnumListIteratorReadInt, UnsupportedBasesGiveZero)
{
    // "11" would be a valid number in every supported base, so the 0 comes from the base itself. 1
    // and 37 lie directly outside the accepted 2 to 36.
    for (int32_t base : {int32Min, -10, -1, 0, 1, 37, 64, int32Max})
        EXPECT_EQ(EnumListIterator::readInt(u"11", base), 0) << base;
}

TEST(EnumListIteratorReadInt, SaturatesExactlyAtTheLimitsInEveryBase)
{
    // Writes the number by repeated division, putting each remainder in front. The 64-bit type
    // holds the values one past either limit and lets the lower limit be negated without overflow.
    const auto write = [](int64_t number, int base) {
        const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
        const bool negative = number < 0;
        uint64_t magnitude = negative ? static_cast<uint64_t>(-number) : static_cast<uint64_t>(number);
        std::u16string text;
        do
        {
            text.insert(text.begin(), static_cast<char16_t>(digits[magnitude % base]));
            magnitude /= base;
        } while (magnitude != 0);
        return negative ? u"-" + text : text;
    };
    for (int base = 2; base <= 36; ++base)
    {
        SCOPED_TRACE(base);
        EXPECT_EQ(EnumListIterator::readInt(write(int32Max, base), base), int32Max);
        EXPECT_EQ(EnumListIterator::readInt(write(int32Max - 1, base), base), int32Max - 1);
        // In base 16 this is 80000000, one past 7fffffff, and must stop at the maximum. The
        // neighbours inside the limits must come back exactly, so stopping one step too early is
        // noticed as well.
        EXPECT_EQ(EnumListIterator::readInt(write(int64_t{int32Max} + 1, base), base), int32Max);
        EXPECT_EQ(EnumListIterator::readInt(write(int32Min, base), base), int32Min);
        EXPECT_EQ(EnumListIterator::readInt(write(int64_t{int32Min} + 1, base), base), int32Min + 1);
        EXPECT_EQ(EnumListIterator::readInt(write(int64_t{int32Min} - 1, base), base), int32Min);
        // Eighty times the base's highest digit: even in base 2 that is 2 to the power of 80 minus
        // 1, too large for a 64-bit accumulator too.
        const std::u16string longest(80, static_cast<char16_t>("0123456789abcdefghijklmnopqrstuvwxyz"[base - 1]));
        EXPECT_EQ(EnumListIterator::readInt(longest, base), int32Max);
        EXPECT_EQ(EnumListIterator::readInt(u"-" + longest, base), int32Min);
    }
}
