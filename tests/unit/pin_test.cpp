// Pins: registration and indices, raw deliveries of each kind, assignment
// and what it sends, UTF-8 entry and exit, callback ownership.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_test_objects.h"

using gui_test::ModernGui;
using gui_test::rawOf;
using gui_test::RecordingHost;
using Bytes = std::vector<unsigned char>;

namespace
{
// Counts its calls in itself but its destruction in a variable of the test, which can still be
// read once the callback is gone.
class CountingCallback final : public IGuiPinCallbackImpl
{
public:
    explicit CountingCallback(int* destroyed) : destroyed(destroyed) {}
    ~CountingCallback() override { ++*destroyed; }
    void invoke(int32_t) override { ++invoked; }
    int invoked = 0;

private:
    int* destroyed;
};

// A GUI object with no pins of its own, for registering test pins.
class EmptyGui final : public gmpi_sdk::Counted<SeGuiInvisibleBase>
{
public:
    using SeGuiInvisibleBase::registerPin;
    void onUpdate() { ++updates; }
    int updates = 0;
};

// Lists the indices in the order of the owner's pin table, so one comparison covers both which
// pins are registered and their order.
std::vector<int32_t> tableIndices(const GuiPinOwner& owner)
{
    std::vector<int32_t> indices;
    for (const auto& entry : owner.pins)
        indices.push_back(entry.first);
    return indices;
}
} // namespace

TEST(PinRegistration, AutomaticIndicesFollowTheHighestRegisteredIndex)
{
    EmptyGui gui;
    EXPECT_EQ(gui.nextPinIndex(), 0);
    MpGuiPin<int> a, b, c;
    gui.registerPin(a);
    gui.registerPin(b, &EmptyGui::onUpdate);
    // A null callback does not keep the pin from being registered.
    gui.registerPin(c, nullptr);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(b.index, 1);
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(tableIndices(gui), (std::vector<int32_t>{0, 1, 2}));

    EmptyGui afterTen;
    MpGuiPin<int> ten, next;
    afterTen.registerPin(10, ten);
    afterTen.registerPin(next);
    // The next index is the highest plus one, 10 + 1 = 11, not the number of pins, which is 1.
    EXPECT_EQ(next.index, 11);

    EmptyGui negative;
    MpGuiPin<int> minusFive, following;
    negative.registerPin(-5, minusFive);
    negative.registerPin(following);
    // The same rule holds below zero: -5 + 1 = -4, without a jump to 0.
    EXPECT_EQ(following.index, -4);
}

TEST(PinRegistration, NoIndexBeyondTheLargestIsInvented)
{
    EmptyGui gui;
    MpGuiPin<int> top, another;
    gui.registerPin(INT32_MAX, top);
    // One more would overflow, so the answer stays at INT32_MAX. That index is taken, and the pin
    // registered next therefore does not enter the table.
    EXPECT_EQ(gui.nextPinIndex(), INT32_MAX);
    gui.registerPin(another);
    EXPECT_EQ(gui.pins.size(), 1u);
    EXPECT_EQ(gui.pins.at(INT32_MAX), &top);
}

TEST(PinRegistration, FirstPinUnderAnIndexKeepsItWhileTheSecondStillSendsUnderIt)
{
    RecordingHost host;
    EmptyGui gui;
    ASSERT_EQ(gui.attachHost(host.object()), gmpi::MpResultOk);
    MpGuiPin<int> first, second;
    gui.registerPin(3, first, &EmptyGui::onUpdate);
    gui.registerPin(3, second, &EmptyGui::onUpdate);

    // The second pin is left out of the table but is bound all the same: it has its index, owner
    // and callback.
    EXPECT_EQ(gui.pins.at(3), &first);
    EXPECT_EQ(second.index, 3);
    EXPECT_EQ(second.owner, &gui);
    EXPECT_NE(second.callback, nullptr);

    const int32_t seven = 7;
    // Deliveries find their pin through the table, so the value reaches the first pin and not the
    // second.
    EXPECT_EQ(gui.receivePinValue(3, 0, 4, &seven), gmpi::MpResultOk);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(second.value, 0);

    // Sending needs no table entry, since the pin passes its own index to its owner.
    second.assign(9);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].pinIndex, 3);
    EXPECT_EQ(host.writes[0].bytes, rawOf(9));
}

TEST(PinRegistration, RegisteringAgainReplacesTheCallbackAndTheIndex)
{
    int destroyed = 0;
    EmptyGui gui;
    {
        // An inner scope, so that the pin ends before the last check and takes its callback with
        // it.
        MpGuiPin<bool> pin;
        pin.bindToOwner(&gui, 4, std::make_unique<CountingCallback>(&destroyed));
        auto replacement = std::make_unique<CountingCallback>(&destroyed);
        // Kept because the pointer is moved into the pin below. It stays valid as long as the pin
        // holds this callback.
        auto* replacementSeen = replacement.get();
        pin.bindToOwner(&gui, 6, std::move(replacement));

        EXPECT_EQ(destroyed, 1); // the first callback, once
        EXPECT_EQ(tableIndices(gui), (std::vector<int32_t>{6}));
        EXPECT_EQ(gui.onPinUpdate(6, 0), gmpi::MpResultOk);
        EXPECT_EQ(replacementSeen->invoked, 1);
        // The move to index 6 removed the entry under 4, so an update for 4 finds no pin and
        // fails.
        EXPECT_EQ(gui.onPinUpdate(4, 0), gmpi::MpResultFail);
    }
    EXPECT_EQ(destroyed, 2); // the replacement, with the pin
}

TEST(PinRegistration, APinDestroysItsCallback)
{
    int destroyed = 0;
    {
        ModernGui gui;
        gui.pinText.bindToOwner(&gui, 2, std::make_unique<CountingCallback>(&destroyed));
        EXPECT_EQ(destroyed, 0);
    }
    // The pin is a member of the GUI object and goes with it, and the callback goes with the pin.
    EXPECT_EQ(destroyed, 1);
}

// --- raw deliveries ---

struct BoolDelivery
{
    const char* name;
    bool before;
    int32_t size;
    Bytes bytes;
    // What storeRawValue must answer. It is not simply whether the value changed: in
    // IntegerOneOnTrue the flag is true before and after, yet the answer is true.
    bool answer;
    bool after;
};

class BoolPinDelivery : public ::testing::TestWithParam<BoolDelivery>
{
};

TEST_P(BoolPinDelivery, StoresAndAnswers)
{
    const BoolDelivery& c = GetParam();
    MpGuiPin<bool> pin;
    pin.value = c.before;
    EXPECT_EQ(pin.storeRawValue(0, c.size, c.bytes.data()), c.answer);
    EXPECT_EQ(pin.value, c.after);
    // The stored byte is always 0 or 1, whatever arrived.
    EXPECT_EQ(*static_cast<const unsigned char*>(pin.rawBytes()), c.after ? 1 : 0);
}

// A single byte is compared as it arrived, so 0x80 on a true flag counts as different from the
// stored 1. Four bytes are read as one integer, so 256 (bytes 0, 1, 0, 0) gives true. With two or
// eight bytes the first one decides, so {0, 1} gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoolPinDelivery,
    ::testing::Values(BoolDelivery{"SameByte", true, 1, {1}, false, true},
                      BoolDelivery{"OtherByte", false, 1, {1}, true, true},
                      BoolDelivery{"ByteZero", true, 1, {0}, true, false},
                      BoolDelivery{"NonZeroByteIsTrue", false, 1, {2}, true, true},
                      BoolDelivery{"NonZeroByteOnTrue", true, 1, {0x80}, true, true},
                      BoolDelivery{"IntegerOneOnTrue", true, 4, rawOf(int32_t{1}), true, true},
                      BoolDelivery{"Integer256", false, 4, rawOf(int32_t{256}), true, true},
                      BoolDelivery{"IntegerZero", true, 4, rawOf(int32_t{0}), true, false},
                      BoolDelivery{"TwoBytesTakeTheFirst", true, 2, {0, 1}, true, false},
                      BoolDelivery{"EightBytesTakeTheFirst", false, 8, {1, 0, 0, 0, 0, 0, 0, 0}, true, true},
                      BoolDelivery{"NoBytes", true, 0, {}, false, true},
                      BoolDelivery{"NegativeCount", true, -1, {0}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntPinDelivery, FourBytesCompareOtherCountsOverwriteTheLowBytes)
{
    MpGuiPin<int> pin;
    pin.value = 0x11223344;
    const Bytes same = rawOf(int32_t{0x11223344});
    EXPECT_FALSE(pin.storeRawValue(0, 4, same.data()));
    const Bytes other = rawOf(int32_t{-2});
    EXPECT_TRUE(pin.storeRawValue(0, 4, other.data()));
    EXPECT_EQ(pin.value, -2);

    pin.value = 0x11223344;
    const Bytes two = {0xBB, 0xAA};
    // The value's low bytes come first in memory, so BB AA replaces 3344 and the upper half stays:
    // 0x11223344 becomes 0x1122AABB.
    EXPECT_TRUE(pin.storeRawValue(0, 2, two.data()));
    EXPECT_EQ(pin.value, 0x1122AABB);

    // More than four bytes: only the value's four are written.
    const Bytes eight = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
    // Placed on the heap, where a memory checker can notice a write that runs past the end of the
    // pin.
    auto heapPin = std::make_unique<MpGuiPin<int>>();
    EXPECT_TRUE(heapPin->storeRawValue(0, 8, eight.data()));
    EXPECT_EQ(heapPin->value, 0x04030201);
}

TEST(PinDelivery, NothingIsReadFromANegativeCountOrMissingBytes)
{
    MpGuiPin<int> number;
    number.value = 5;
    MpGuiPin<bool> flag;
    StringGuiPin text;
    text.value = u"keep";
    // Goes through the base class, so the three kinds are held to the same rule.
    for (MpGuiPinBase* pin : std::vector<MpGuiPinBase*>{&number, &flag, &text})
    {
        // The bytes are readable here, so the negative count alone must cause the refusal. Taken
        // as unsigned it would be a huge size.
        EXPECT_FALSE(pin->storeRawValue(0, -4, "abcd"));
        EXPECT_FALSE(pin->storeRawValue(0, 4, nullptr));
    }
    EXPECT_EQ(number.value, 5);
    EXPECT_FALSE(flag.value);
    EXPECT_EQ(text.value, u"keep");
}

TEST(TextPinDelivery, ComparesUnitsAndDropsAnOddByte)
{
    StringGuiPin pin;
    pin.value = u"ab";
    const Bytes same = rawOf(std::u16string(u"ab"));
    EXPECT_FALSE(pin.storeRawValue(0, 4, same.data()));

    const Bytes other = rawOf(std::u16string(u"aB"));
    EXPECT_TRUE(pin.storeRawValue(0, 4, other.data()));
    EXPECT_EQ(pin.value, u"aB");

    // Five bytes: two units, the fifth byte dropped. Delivered unaligned.
    Bytes buffer = {0xEE};
    const Bytes five = {'x', 0, 0xAC, 0x20, 'z'};
    buffer.insert(buffer.end(), five.begin(), five.end());
    // The 0xEE in front puts the text at an odd address, so the units have to be copied as bytes
    // and not read through a char16_t pointer. 5 / 2 gives two units, and AC 20 becomes 0x20AC.
    EXPECT_TRUE(pin.storeRawValue(0, 5, buffer.data() + 1));
    EXPECT_EQ(pin.value, u"x\u20AC");

    // One byte holds no whole unit, so the text becomes empty, which differs from the text stored
    // before.
    EXPECT_TRUE(pin.storeRawValue(0, 1, "q"));
    EXPECT_EQ(pin.value, u"");
    // A null pointer is accepted with a count of 0 and means an empty text. Here the text is empty
    // already, so nothing changes; with "z" stored below, the same delivery clears it.
    EXPECT_FALSE(pin.storeRawValue(0, 0, nullptr));
    pin.value = u"z";
    EXPECT_TRUE(pin.storeRawValue(0, 0, nullptr));
    EXPECT_EQ(pin.value, u"");
}

TEST(PinKinds, CodesAndRawForms)
{
    MpGuiPin<bool> flag;
    MpGuiPin<int> number;
    StringGuiPin text;
    EXPECT_EQ(flag.kindCode(), 4);
    EXPECT_EQ(number.kindCode(), 8);
    EXPECT_EQ(text.kindCode(), 1);
    EXPECT_EQ(flag.reservedQuery() + number.reservedQuery() + text.reservedQuery(), 0);

    // The state of a pin that was never registered: index -1, no owner, and an empty or zero
    // value.
    EXPECT_EQ(flag.index, -1);
    EXPECT_EQ(flag.owner, nullptr);
    EXPECT_FALSE(flag.value);
    EXPECT_EQ(number.value, 0);
    EXPECT_EQ(text.rawByteCount(), 0);

    number.value = 0x01020304;
    EXPECT_EQ(number.rawByteCount(), 4);
    // The raw form is the value as it lies in memory, lowest byte first, so 0x01020304 reads 4, 3,
    // 2, 1.
    EXPECT_EQ(Bytes(static_cast<const unsigned char*>(number.rawBytes()),
                    static_cast<const unsigned char*>(number.rawBytes()) + 4),
              (Bytes{4, 3, 2, 1}));
    text.value = u"a\u20AC";
    // The count is in bytes and leaves out the terminator: two units make 4.
    EXPECT_EQ(text.rawByteCount(), 4);
    EXPECT_EQ(Bytes(static_cast<const unsigned char*>(text.rawBytes()),
                    static_cast<const unsigned char*>(text.rawBytes()) + 4),
              (Bytes{'a', 0, 0xAC, 0x20}));
}

// --- assignment ---

class PinAssignment : public ::testing::Test
{
protected:
    // The host must be attached before a test assigns anything, because without one the pins store
    // values but send nothing.
    void SetUp() override { ASSERT_EQ(gui.attachHost(host.object()), gmpi::MpResultOk); }
    // Declared before gui, so it is destroyed after the object that was given its address.
    RecordingHost host;
    ModernGui gui;
};

TEST_F(PinAssignment, SendsOnceWithTheExactRawBytesOnlyWhenDifferent)
{
    // These equal the values the pins start with, so not even the first assignment sends anything.
    gui.pinFlag.assign(false);
    gui.pinNumber.assign(0);
    gui.pinText.assign(u"");
    EXPECT_TRUE(host.writes.empty());

    gui.pinFlag.assign(true);
    gui.pinNumber.assign(-300);
    gui.pinText.assign(u"h\u00E9");
    gui.pinFlag.assign(true);
    gui.pinNumber.assign(-300);
    gui.pinText.assign(u"h\u00E9");

    // Six assignments, but the last three repeat the stored values and send nothing.
    ASSERT_EQ(host.writes.size(), 3u);
    EXPECT_EQ(host.writes[0].pinIndex, 0);
    EXPECT_EQ(host.writes[0].bytes, Bytes{1});
    EXPECT_EQ(host.writes[1].pinIndex, 1);
    EXPECT_EQ(host.writes[1].bytes, rawOf(int32_t{-300}));
    EXPECT_EQ(host.writes[2].pinIndex, 2);
    EXPECT_EQ(host.writes[2].bytes, (Bytes{'h', 0, 0xE9, 0}));
    for (const auto& write : host.writes)
        EXPECT_EQ(write.voice, 0);
}

TEST_F(PinAssignment, AValueReceivedFromTheHostIsNotSentBack)
{
    const Bytes raw = rawOf(std::u16string(u"from host"));
    // The delivery stores the text in the pin, so the assignment below finds it equal. Without
    // that comparison the host would get its own value back as an echo.
    gui.receivePinValue(2, 0, static_cast<int32_t>(raw.size()), raw.data());
    gui.pinText.assign(u"from host");
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(PinAssignment, TextAssignAnswersItsArgument)
{
    const std::u16string text = u"x";
    // Compares addresses: the answer refers to the caller's argument, not to the pin's value or a
    // copy.
    EXPECT_EQ(&gui.pinText.assign(text), &text);
    const std::string utf8 = "y";
    EXPECT_EQ(&gui.pinText.assignUtf8(utf8), &utf8);
}

TEST_F(PinAssignment, Utf8AssignmentConvertsComparesAndSends)
{
    gui.pinText.assignUtf8("caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(gui.pinText.value, u"caf\u00E9 \u20AC");
    EXPECT_EQ(host.writes[0].bytes, rawOf(std::u16string(u"caf\u00E9 \u20AC")));

    gui.pinText.assignUtf8("caf\xC3\xA9 \xE2\x82\xAC"); // same wide text
    EXPECT_EQ(host.writes.size(), 1u);

    gui.pinText.assignUtf8("");
    ASSERT_EQ(host.writes.size(), 2u);
    // Clearing the text is a change like any other and is sent as a write of zero bytes.
    EXPECT_TRUE(host.writes[1].bytes.empty());
    EXPECT_EQ(gui.pinText.value, u"");
}

TEST_F(PinAssignment, BadUtf8ChangesNothingAndSendsNothing)
{
    gui.pinText.value = u"old";
    // A continuation byte with no lead byte, a lead byte followed by 'A', and a three-byte
    // sequence cut after two. The last follows the valid "ab", so the whole text has to be
    // converted before anything is stored.
    for (const std::string bad : {"\x80", "\xC3\x41", "ab\xE2\x82"})
    {
        try
        {
            gui.pinText.assignUtf8(bad);
            // Reached only when no exception came; without it, accepted bad text would go
            // unnoticed here.
            ADD_FAILURE() << "bad UTF-8 accepted";
        }
        catch (const std::range_error& e)
        {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
    EXPECT_EQ(gui.pinText.value, u"old");
    EXPECT_TRUE(host.writes.empty());
}

TEST(PinWithoutHost, AssignStoresAndSendsNothing)
{
    // Never registered: no owner to send through.
    StringGuiPin loose;
    loose.assign(u"kept");
    loose.assignUtf8("kept too");
    EXPECT_EQ(loose.value, u"kept too");

    // Registered, but the object has no host yet.
    ModernGui gui;
    // Without a host the send answers Fail. The assignment below still stores its value, so a
    // failed send does not undo it.
    EXPECT_EQ(gui.sendPinValue(0, 1, "\x01", 0), gmpi::MpResultFail);
    gui.pinNumber.assign(12);
    EXPECT_EQ(gui.pinNumber.value, 12);
}

TEST(TextPinUtf8, GetUtf8ConvertsTheValueAndChangesNothing)
{
    StringGuiPin pin;
    EXPECT_EQ(pin.getUtf8(), "");
    // One character for each UTF-8 length from one to four bytes. U+1F600 is two units in UTF-16,
    // and the pair has to become the single sequence F0 9F 98 80, not one sequence per unit.
    pin.value = u"A\u00E9\u20AC\U0001F600";
    EXPECT_EQ(pin.getUtf8(), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(pin.value, u"A\u00E9\u20AC\U0001F600");
}
