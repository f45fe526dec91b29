// GUI base classes of both generations: identities and counting, the host
// hand-over, reserved operations by table position, pin routing, and
// containment of exceptions at the boundary.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "gui_test_objects.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"

using gui_test::LegacyGui;
using gui_test::ModernGui;
using gui_test::rawOf;
using gui_test::RecordingHost;
using testing_host::callAt;
namespace at = testing_host::positions;

namespace
{
// Table positions of the two GUI interfaces.
struct LegacyTable
{
    using Gui = LegacyGui;
    static constexpr int receivePinValue = at::userInterface::receivePinValue;
    static constexpr int onPinUpdate = at::userInterface::onPinUpdate;
    // The conversion to the interface happens here, while the type is still known. A void pointer
    // taken from another base could lead to a different table, and the positions above would then
    // pick the wrong functions.
    static void* primary(Gui& gui) { return static_cast<gmpi::IMpUserInterface*>(&gui); }
};

struct ModernTable
{
    using Gui = ModernGui;
    static constexpr int receivePinValue = at::userInterface2::receivePinValue;
    static constexpr int onPinUpdate = at::userInterface2::onPinUpdate;
    static void* primary(Gui& gui) { return static_cast<gmpi::IMpUserInterface2B*>(&gui); }
};

// Goes through the raw table position, as a host would. A successful query adds one reference,
// which this helper leaves in place, so the tests below count it.
void* query(void* object, const gmpi::MpGuid& iid, int32_t* answer = nullptr)
{
    // Neither null nor a real object, so a null result proves that the callee cleared the pointer
    // on refusal.
    void* out = reinterpret_cast<void*>(0x1); // must be overwritten
    const int32_t result = callAt<int32_t>(object, at::unknown::queryInterface, &iid, &out);
    if (answer)
        *answer = result;
    return out;
}

// Works on a copy and flips one bit of the last byte. The result matches the original in its first
// 15 bytes, so a comparison that stops early would wrongly accept it.
gmpi::MpGuid withLastByteChanged(gmpi::MpGuid id)
{
    id.data4[7] ^= 0x01;
    return id;
}
} // namespace

// --- behaviour shared by both generations, driven through the tables ---

template <class Table>
class GuiBaseRouting : public ::testing::Test
{
protected:
    using Gui = typename Table::Gui;

    // A fatal failure here makes GoogleTest skip the test body, so the bodies can rely on an
    // attached host.
    void SetUp() override { ASSERT_EQ(gui.attachHost(host.object()), gmpi::MpResultOk); }

    // The table is called by number through a void pointer, so the compiler cannot check these
    // arguments against the interface. Their order and types must be kept in step by hand.
    int32_t receive(int32_t pin, int32_t tag, int32_t size, const void* data)
    {
        return callAt<int32_t>(Table::primary(gui), Table::receivePinValue, pin, tag, size, data);
    }
    int32_t update(int32_t pin, int32_t tag)
    {
        return callAt<int32_t>(Table::primary(gui), Table::onPinUpdate, pin, tag);
    }

    // Declared before the GUI because members are destroyed in reverse order: the GUI, which keeps
    // a pointer to this host, goes first.
    RecordingHost host;
    Gui gui;
};

using BothGenerations = ::testing::Types<LegacyTable, ModernTable>;
// Each test below is built once per table type. The fixture is then a dependent base class, which
// is why its members need the explicit this->.
TYPED_TEST_SUITE(GuiBaseRouting, BothGenerations);

// The GUI registers pins 0 to 2, so 9 lies past the end and -1 before the start. Both must be
// refused before a value is stored or a handler runs.
TYPED_TEST(GuiBaseRouting, AnUnknownPinIndexFailsAndChangesNothing)
{
    const int32_t seven = 7;
    EXPECT_EQ(this->receive(9, 0, 4, &seven), gmpi::MpResultFail);
    EXPECT_EQ(this->update(-1, 0), gmpi::MpResultFail);
    EXPECT_EQ(this->gui.pinNumber.value, 0);
    EXPECT_TRUE(this->gui.numberTags.empty());
    EXPECT_EQ(this->gui.flagUpdates, 0);
}

// Receiving a value and announcing it are separate steps: receivePinValue stores, and the handler
// waits for onPinUpdate.
TYPED_TEST(GuiBaseRouting, DeliveriesStoreButRunNoCallback)
{
    const int32_t seven = 7;
    EXPECT_EQ(this->receive(1, 0, 4, &seven), gmpi::MpResultOk);
    EXPECT_EQ(this->receive(1, 0, 4, &seven), gmpi::MpResultOk); // unchanged, still Ok
    EXPECT_EQ(this->gui.pinNumber.value, 7);
    // The handler of pin 1 appends to numberTags on each run, so an empty list shows that neither
    // delivery reached it.
    EXPECT_TRUE(this->gui.numberTags.empty());
}

TYPED_TEST(GuiBaseRouting, EveryUpdateRunsTheCallbackAndIndexedOnesGetTheTag)
{
    EXPECT_EQ(this->update(0, 55), gmpi::MpResultOk);
    EXPECT_EQ(this->update(0, 56), gmpi::MpResultOk);
    // The handler of pin 0 takes no argument, so the tags 55 and 56 are dropped and just the
    // number of runs can be checked. No value was delivered before, so an update does not depend
    // on a change.
    EXPECT_EQ(this->gui.flagUpdates, 2);

    EXPECT_EQ(this->update(1, 42), gmpi::MpResultOk);
    EXPECT_EQ(this->update(1, -3), gmpi::MpResultOk);
    // Tags arrive in call order and unaltered, a negative one included.
    EXPECT_EQ(this->gui.numberTags, (std::vector<int32_t>{42, -3}));

    // Pin 2 is registered without a handler. That is a valid index with nothing to run, so the
    // answer is Ok, unlike the Fail for an unknown index.
    EXPECT_EQ(this->update(2, 0), gmpi::MpResultOk); // no callback
}

// The reaction runs inside the pin handler, so what it throws travels up through onPinUpdate. It
// has to become a Fail code there, because the host calls through a plain table.
TYPED_TEST(GuiBaseRouting, ExceptionsFromCallbacksAreContained)
{
    this->gui.reaction = [] { throw std::runtime_error("handler failed"); };
    EXPECT_EQ(this->update(0, 0), gmpi::MpResultFail);
    // An int does not derive from std::exception, so containing it takes a handler that catches
    // everything.
    this->gui.reaction = [] { throw 42; };
    EXPECT_EQ(this->update(1, 0), gmpi::MpResultFail);

    // A failed conversion in a handler leaves the pin as it was.
    this->gui.pinText.value = u"old";
    // The byte C3 opens a two-byte UTF-8 sequence whose second byte is missing, so the conversion
    // raises. The old text survives only if the value is replaced after the conversion has
    // succeeded.
    this->gui.reaction = [this] { this->gui.pinText.assignUtf8("\xC3"); };
    EXPECT_EQ(this->update(0, 0), gmpi::MpResultFail);
    EXPECT_EQ(this->gui.pinText.value, u"old");

    // Still usable afterwards.
    this->gui.reaction = nullptr;
    EXPECT_EQ(this->update(0, 0), gmpi::MpResultOk);
    EXPECT_EQ(this->gui.flagUpdates, 3); // pin 0 updated three times, pin 1 once
    const int32_t one = 1;
    EXPECT_EQ(this->receive(1, 0, 4, &one), gmpi::MpResultOk);
    this->gui.pinNumber.assign(2);
    // One write in total: the value received from the host is not echoed back to it, and the
    // failed text conversion sent nothing. Just the assign of 2 goes out.
    ASSERT_EQ(this->host.writes.size(), 1u);
    EXPECT_EQ(this->host.writes[0].bytes, rawOf(int32_t{2}));
}

// No pin is registered under 17, so the call must forward the index without looking it up. The
// size 3 leaves the terminator of the literal out of the bytes.
TYPED_TEST(GuiBaseRouting, SendPinValuePassesItsArgumentsAndAnswersTheHost)
{
    // A code other than Ok and Fail shows that the host's own answer comes back, not one made up
    // on the way.
    this->host.writeAnswer = gmpi::MpResultUnsupported;
    EXPECT_EQ(this->gui.sendPinValue(17, 3, "abc", 5), gmpi::MpResultUnsupported);
    ASSERT_EQ(this->host.writes.size(), 1u);
    EXPECT_EQ(this->host.writes[0].pinIndex, 17);
    EXPECT_EQ(this->host.writes[0].bytes, (std::vector<unsigned char>{'a', 'b', 'c'}));
    EXPECT_EQ(this->host.writes[0].voice, 5);
}

TYPED_TEST(GuiBaseRouting, CountingAndDestruction)
{
    int destroyed = 0;
    // Created with new because the last release deletes the object. It starts with a count of 1,
    // hence 2, 1 and 0 below, and must not be touched after the 0. The destroyed counter lives
    // outside it and can still be read.
    auto* gui = new typename TypeParam::Gui(&destroyed);
    void* primary = TypeParam::primary(*gui);
    EXPECT_EQ(callAt<int32_t>(primary, at::unknown::addRef), 2);
    EXPECT_EQ(callAt<int32_t>(primary, at::unknown::release), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(callAt<int32_t>(primary, at::unknown::release), 0);
    EXPECT_EQ(destroyed, 1);
}

// --- first generation ---

TEST(LegacyGuiBase, IdentitiesShareOneObjectAndOneCount)
{
    // Lives on the stack, so its count must stay above 0: the release that reaches 0 would delete
    // it.
    LegacyGui gui;
    void* primary = static_cast<gmpi::IMpUserInterface*>(&gui);
    int32_t answer = 0;

    EXPECT_EQ(query(primary, gmpi::MP_IID_UNKNOWN, &answer), primary);
    EXPECT_EQ(answer, gmpi::MpResultOk);
    EXPECT_EQ(query(primary, gmpi::MP_IID_GUI_PLUGIN), primary);
    // The initial reference plus two successful queries make 3.
    EXPECT_EQ(gui.count(), 3);

    void* legacy = query(primary, gmpi::MP_IID_LEGACY_INITIALIZATION);
    // The legacy interface is a separate base with its own table, hence a different address within
    // the same object.
    EXPECT_NE(legacy, primary);
    EXPECT_EQ(legacy, static_cast<gmpi::IMpLegacyInitialization*>(&gui));
    EXPECT_EQ(query(legacy, gmpi::MP_IID_UNKNOWN), primary);
    // Two more successful queries raise 3 to 5, the second one made through the legacy table. The
    // calls that follow alternate between the tables and go 6, 5, 4, which works only with one
    // shared count.
    EXPECT_EQ(gui.count(), 5);
    EXPECT_EQ(callAt<int32_t>(legacy, at::unknown::addRef), 6);
    EXPECT_EQ(callAt<int32_t>(primary, at::unknown::release), 5);
    EXPECT_EQ(callAt<int32_t>(legacy, at::unknown::release), 4);

    // Refused are the second generation's identities, a near miss of the object's own one, and an
    // identity that belongs to the host side.
    for (const gmpi::MpGuid& refused : {gmpi::MP_IID_GUI_PLUGIN2, gmpi::MP_IID_GUI_PLUGIN2B,
                                        withLastByteChanged(gmpi::MP_IID_GUI_PLUGIN), gmpi::MP_IID_UI_HOST})
    {
        EXPECT_EQ(query(primary, refused, &answer), nullptr);
        EXPECT_EQ(answer, gmpi::MpResultUnsupported);
        EXPECT_EQ(query(legacy, refused), nullptr);
    }
    // Still 4: a refused query must not add a reference, since the caller gets no pointer to
    // release it through.
    EXPECT_EQ(gui.count(), 4);
}

// These operations are called by position because what matters is that their places in the table
// stay filled. Removing one would shift the operations after it.
TEST(LegacyGuiBase, ReservedOperationsAnswerOkByPosition)
{
    LegacyGui gui;
    void* primary = static_cast<gmpi::IMpUserInterface*>(&gui);
    for (int position : {at::userInterface::reservedA, at::userInterface::reservedB, at::userInterface::reservedC,
                         at::userInterface::reservedD})
        EXPECT_EQ(callAt<int32_t>(primary, position), gmpi::MpResultOk) << position;
    EXPECT_EQ(gui.count(), 1);
}

TEST(LegacyGuiBase, AttachHostThroughTheLegacyTableStoresTheSameHost)
{
    RecordingHost host;
    host.queryAnswer = gmpi::MpResultUnsupported; // passed through as answered
    LegacyGui gui;
    void* legacy = query(static_cast<gmpi::IMpUserInterface*>(&gui), gmpi::MP_IID_LEGACY_INITIALIZATION);
    // The host hands out its interface yet answers Unsupported. The first generation stores the
    // pointer and returns that code as it is, whereas the second generation decides by the pointer
    // alone.
    EXPECT_EQ(callAt<int32_t>(legacy, at::legacyInitialization::attachHost, host.object()), gmpi::MpResultUnsupported);
    EXPECT_EQ(gui.currentHost(), static_cast<IMpUiHost*>(&host));

    gui.pinFlag.assign(true);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].pinIndex, 0);
}

TEST(LegacyGuiBase, AMissingHostInterfaceIsContainedAtEveryEntry)
{
    RecordingHost host;
    // The host now leaves the pointer null while its code is still Ok, so the missing pointer is
    // what makes the hand-over fail.
    host.offersUiHost = false;
    LegacyGui gui;
    void* legacy = static_cast<gmpi::IMpLegacyInitialization*>(&gui);

    EXPECT_EQ(callAt<int32_t>(legacy, at::legacyInitialization::attachHost, host.object()), gmpi::MpResultFail);
    // The cast selects attachHost as the IoldSchoolInitialisation base declares it, a further
    // entry to the same hand-over.
    EXPECT_EQ(static_cast<IoldSchoolInitialisation&>(gui).attachHost(host.object()), gmpi::MpResultFail);
    EXPECT_EQ(gui.attachHost(nullptr), gmpi::MpResultFail);
    EXPECT_EQ(gui.currentHost(), nullptr);

    // The object stays usable and sends nothing while it has no host.
    gui.pinNumber.assign(3);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(gui.onPinUpdate(0, 0), gmpi::MpResultOk);

    host.offersUiHost = true;
    EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultOk);
    gui.pinNumber.assign(4);
    // The 3 assigned without a host is not sent later: attaching does not replay earlier
    // assignments, so just the 4 arrives.
    EXPECT_EQ(host.writes.size(), 1u);
}

TEST(LegacyGuiBase, ConnectHostRaisesTheCharacterString)
{
    RecordingHost host;
    host.offersUiHost = false;
    LegacyGui gui;
    try
    {
        // Called directly, connectHost has no containment around it, so the exception reaches the
        // test. The attachHost entries turn the same one into Fail.
        gui.connectHost(host.object());
        ADD_FAILURE() << "no exception";
    }
    catch (const char* payload)
    {
        EXPECT_STREQ(payload, "host Interfaces not supported");
    }
}

namespace
{
// A derived first-generation base that needs one more host interface, the
// way the drawing bases extend the hand-over.
class ExtendedLegacyGui final : public MpGuiBase
{
public:
    bool extraFound = false;

protected:
    // The base hand-over runs first and its code is what the caller gets. The extra interface can
    // veto the result by throwing, but it does not change the code.
    int32_t connectHost(gmpi::IMpUnknown* hostObject) override
    {
        const int32_t result = MpGuiBase::connectHost(hostObject);
        void* extra = nullptr;
        // The answer code is ignored and the pointer decides. It starts as null, so a host that
        // leaves it untouched also counts as not offering the interface.
        hostObject->queryInterface(gmpi::MP_IID_UI_HOST2, &extra);
        if (!extra)
            throw "host Interfaces not supported";
        extraFound = true;
        return result;
    }
};
} // namespace

// The class overrides connectHost and not attachHost, so the inherited attachHost must reach the
// override and turn its exception into Fail.
TEST(LegacyGuiBase, DerivedHandOverRunsThroughTheSameContainment)
{
    RecordingHost host;
    host.offersUiHost2 = false;
    ExtendedLegacyGui gui;
    EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultFail);
    host.offersUiHost2 = true;
    EXPECT_EQ(gui.attachHost(host.object()), gmpi::MpResultOk);
    EXPECT_TRUE(gui.extraFound);
}

// --- second generation ---

TEST(ModernGuiBase, IdentitiesShareOnePointer)
{
    ModernGui gui;
    void* primary = static_cast<gmpi::IMpUserInterface2B*>(&gui);
    for (const gmpi::MpGuid& id : {gmpi::MP_IID_UNKNOWN, gmpi::MP_IID_GUI_PLUGIN2, gmpi::MP_IID_GUI_PLUGIN2B})
        EXPECT_EQ(query(primary, id), primary);
    // One initial reference and three successful queries make 4; the refusals below must leave it
    // there.
    EXPECT_EQ(gui.count(), 4);

    int32_t answer = 0;
    for (const gmpi::MpGuid& refused : {gmpi::MP_IID_GUI_PLUGIN, gmpi::MP_IID_LEGACY_INITIALIZATION,
                                        withLastByteChanged(gmpi::MP_IID_GUI_PLUGIN2B)})
    {
        EXPECT_EQ(query(primary, refused, &answer), nullptr);
        EXPECT_EQ(answer, gmpi::MpResultUnsupported);
    }
    EXPECT_EQ(gui.count(), 4);
}

// Unlike the first generation, where the four reserved operations answer Ok, here just reservedE
// does and the other four answer Fail.
TEST(ModernGuiBase, ReservedOperationsAnswerByPosition)
{
    ModernGui gui;
    void* primary = static_cast<gmpi::IMpUserInterface2B*>(&gui);
    EXPECT_EQ(callAt<int32_t>(primary, at::userInterface2::reservedE), gmpi::MpResultOk);
    for (int position : {at::userInterface2::reservedF, at::userInterface2::reservedG, at::userInterface2::reservedH,
                         at::userInterface2::reservedI})
        EXPECT_EQ(callAt<int32_t>(primary, position), gmpi::MpResultFail) << position;
}

TEST(ModernGuiBase, AttachHostIsDecidedByThePointerNotTheAnswer)
{
    ModernGui gui;
    void* primary = static_cast<gmpi::IMpUserInterface2B*>(&gui);
    RecordingHost host;

    // Code and pointer contradict each other on purpose: first Ok without a pointer, then Fail
    // with one. The result follows the pointer both times.
    host.offersUiHost2 = false;
    host.queryAnswer = gmpi::MpResultOk;
    EXPECT_EQ(callAt<int32_t>(primary, at::userInterface2::attachHost, host.object()), gmpi::MpResultUnsupported);
    EXPECT_EQ(gui.currentHost(), nullptr);

    host.offersUiHost2 = true;
    host.queryAnswer = gmpi::MpResultFail;
    EXPECT_EQ(callAt<int32_t>(primary, at::userInterface2::attachHost, host.object()), gmpi::MpResultOk);
    EXPECT_EQ(gui.currentHost(), static_cast<IMpUiHost2*>(&host));

    // Attaching null clears the host stored just before, so it also serves as a detach. Sending
    // then answers Fail instead of calling through a null pointer.
    EXPECT_EQ(callAt<int32_t>(primary, at::userInterface2::attachHost, static_cast<gmpi::IMpUnknown*>(nullptr)), gmpi::MpResultUnsupported);
    EXPECT_EQ(gui.currentHost(), nullptr);
    EXPECT_EQ(gui.sendPinValue(0, 1, "\x01", 0), gmpi::MpResultFail);
}

TEST(ModernGuiBase, ALaterAttachHostReplacesTheHost)
{
    // Both hosts are declared before the GUI and so outlive it.
    RecordingHost first, second;
    ModernGui gui;
    ASSERT_EQ(gui.attachHost(first.object()), gmpi::MpResultOk);
    ASSERT_EQ(gui.attachHost(second.object()), gmpi::MpResultOk);
    gui.pinFlag.assign(true);
    EXPECT_TRUE(first.writes.empty());
    EXPECT_EQ(second.writes.size(), 1u);
}
