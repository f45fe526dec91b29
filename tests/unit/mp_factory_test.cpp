// MpFactory on a local instance with test-only classes: the registry, the two
// creation operations, the host hand-over of first-generation objects, and
// getSdkInfo's bounded copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <mpsdk/factory/HostCallGuard.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/factory/MpFactory.h>

namespace
{
// Registers creation functions in a factory local to each test and checks what createInstance2 and
// createInstance make of them. Both look the class up by sub-type and identifier and run its
// function; createInstance also passes the host to an object that has the legacy hand-over
// interface. Tags in the objects tell which registration was used. A static count of live objects,
// compared before and after each fixture test, catches leaks and double releases, so a test must
// release what it receives. The getSdkInfo tests work on a filled buffer instead.
std::string ascii(const std::u16string& text)
{
    std::string out;
    // Serves trace messages only, so every unit from 0x80 up may become '?'.
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Counts the test objects alive, so a test sees what the factory released.
struct LiveCount
{
    // One counter for all test classes, so tests compare it with an earlier value and do not
    // expect zero.
    static inline int live = 0;
    LiveCount() { ++live; }
    ~LiveCount() { --live; }
};

// A class with one interface, created with a tag that tells which creation
// function made it.
class PlainObject final
    : public gmpi_sdk::Counted<gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IMpUnknown>>>,
      LiveCount
{
public:
    explicit PlainObject(int tag) : tag(tag) {}
    const int tag;
};

// The tag is a template argument, so each tag has a function of its own and the function needs no
// captured data.
template <int Tag>
gmpi::IMpUnknown* createPlain()
{
    return new PlainObject(Tag);
}

int tagOf(void* object)
{
    // The pointer left the factory as an IMpUnknown, so it must be cast back to exactly that type
    // before the dynamic cast can look for the real class. Null or an object of another class
    // gives -1.
    auto* plain = dynamic_cast<PlainObject*>(static_cast<gmpi::IMpUnknown*>(object));
    return plain ? plain->tag : -1;
}

void releaseObject(void* object)
{
    static_cast<gmpi::IMpUnknown*>(object)->release();
}

// Shaped like a first-generation GUI object: a primary interface, and the
// legacy hand-over interface as a second base with its own table.
class PrimaryInterface : public gmpi::IMpUnknown
{
public:
    // An operation beyond IMpUnknown gives the primary interface a table distinct from the
    // hand-over interface's.
    virtual int32_t MP_STDCALL somethingElse() noexcept = 0;
};

} // namespace

// {5E1B0C5A-0000-4000-8000-000000000001}: the test interface's own identifier.
inline constexpr gmpi::MpGuid primaryInterfaceId = {0x5E1B0C5A, 0x0000, 0x4000,
                                                    {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
// A specialization must stand in a namespace that encloses the template, so the unnamed namespace
// is closed around it. It must also come before the bases below first use the identity.
template <>
struct gmpi::InterfaceIdentity<PrimaryInterface> : gmpi::Identifier<primaryInterfaceId>
{
};

namespace
{
using LegacyObjectBases = gmpi_sdk::Implements<gmpi_sdk::Directly<PrimaryInterface, gmpi::IMpLegacyInitialization>,
                                               gmpi_sdk::Indirectly<gmpi::IMpUnknown>>;

// Chosen when the creation function is instantiated, and acted on only when a host is attached.
enum class HandOver
{
    Succeeds,
    AnswersFail,
    Throws,
};

class LegacyObject final : public gmpi_sdk::Counted<LegacyObjectBases>, LiveCount
{
public:
    // The factory hands out only an interface pointer, so the constructor notes the full object
    // for the test to inspect. The pointer is not cleared on destruction: read it only before the
    // object is released.
    explicit LegacyObject(HandOver behaviour) : behaviour(behaviour) { lastCreated = this; }

    int32_t MP_STDCALL somethingElse() noexcept override { return gmpi::MpResultOk; }

    // A hand-over that raises contains the exception, as every operation
    // must, and answers MpResultFail.
    int32_t MP_STDCALL attachHost(gmpi::IMpUnknown* host) noexcept override
    {
        // The operation is noexcept, so an exception leaving it would end the program; the guard
        // turns it into a result.
        return gmpi_sdk::guardHostCall([&]() -> int32_t {
            // Counted before the outcome is chosen, so failing and throwing hand-overs count as
            // well.
            ++attachCalls;
            // Only the address is kept for comparison; no reference is taken.
            receivedHost = host;
            if (behaviour == HandOver::Throws)
                throw "host Interfaces not supported";
            return behaviour == HandOver::AnswersFail ? gmpi::MpResultFail : gmpi::MpResultOk;
        });
    }

    const HandOver behaviour;
    int attachCalls = 0;
    gmpi::IMpUnknown* receivedHost = nullptr;
    static inline LegacyObject* lastCreated = nullptr;
};

template <HandOver Behaviour>
gmpi::IMpUnknown* createLegacy()
{
    // Both interface bases lead to IMpUnknown, so the cast picks the primary one, which is the
    // pointer the factory must hand out.
    return static_cast<PrimaryInterface*>(new LegacyObject(Behaviour));
}

// Any object will do as a host here; the test classes only keep its address.
class DummyHost final : public gmpi_sdk::Uncounted<gmpi::IMpUnknown>
{
public:
    // Answers no interface at all, so a creation that succeeds with this host cannot depend on
    // anything the host offers.
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid&, void** out) noexcept override
    {
        *out = nullptr;
        return gmpi::MpResultUnsupported;
    }
};

class MpFactoryTest : public ::testing::Test
{
protected:
    MpFactory factory;
    DummyHost host;
    void* out = &out; // anything but null, so a test sees it overwritten
    // Taken when the fixture is constructed, before the test body runs, so the comparison is
    // relative to this test alone.
    int liveBefore = LiveCount::live;

    // Runs while the factory member still exists, so an object the factory kept for itself would
    // show up here too.
    void TearDown() override { EXPECT_EQ(LiveCount::live, liveBefore) << "objects leaked or released twice"; }
};
} // namespace

TEST_F(MpFactoryTest, CreatesARegisteredClassWithOneReference)
{
    factory.registerClass(2, u"Orvik-Text File", &createPlain<7>);

    ASSERT_EQ(factory.createInstance2(u"Orvik-Text File", 2, &out), gmpi::MpResultOk);
    EXPECT_EQ(tagOf(out), 7);
    auto* object = static_cast<gmpi::IMpUnknown*>(out);
    // Answering 2 shows that creation left exactly one reference; the two releases then take the
    // count to 1 and to 0, which ends the object.
    EXPECT_EQ(object->addRef(), 2);
    EXPECT_EQ(object->release(), 1);
    EXPECT_EQ(object->release(), 0);

    out = &out;
    // PlainObject has no hand-over interface. That is no error: the object is returned as it is
    // and the host goes unused.
    ASSERT_EQ(factory.createInstance(u"Orvik-Text File", 2, &host, &out), gmpi::MpResultOk);
    EXPECT_EQ(tagOf(out), 7);
    releaseObject(out);
}

TEST_F(MpFactoryTest, LookupsAreExact)
{
    factory.registerClass(2, u"Orvik-Text File", &createPlain<1>);
    struct Key
    {
        int32_t subType;
        std::u16string id;
    };
    // Each key misses in one way: another sub-type, another letter case, a space before or after,
    // a last letter missing, or an empty identifier.
    const Key others[] = {
        {1, u"Orvik-Text File"},  {3, u"Orvik-Text File"}, {-2, u"Orvik-Text File"}, {2, u"orvik-Text File"},
        {2, u"Orvik-Text File "}, {2, u"Orvik-Text Fil"},  {2, u" Orvik-Text File"}, {2, u""},
        {2, u"ORVIK-TEXT FILE"},
    };
    for (const auto& key : others)
    {
        SCOPED_TRACE(ascii(key.id) + " / " + std::to_string(key.subType));
        // Reset before each call, because the previous one left null and would hide a call that
        // writes nothing.
        out = &out;
        EXPECT_EQ(factory.createInstance2(key.id.c_str(), key.subType, &out), gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
        out = &out;
        EXPECT_EQ(factory.createInstance(key.id.c_str(), key.subType, &host, &out), gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(LiveCount::live, liveBefore);
}

TEST_F(MpFactoryTest, FirstRegistrationOfAKeyStays)
{
    factory.registerClass(2, u"Orvik-Text File", &createPlain<1>);
    factory.registerClass(2, u"Orvik-Text File", &createPlain<2>);
    // A later null function must not disable the class either; the first function stays.
    factory.registerClass(2, u"Orvik-Text File", nullptr);
    EXPECT_EQ(factory.registeredClasses().size(), 1u);

    ASSERT_EQ(factory.createInstance2(u"Orvik-Text File", 2, &out), gmpi::MpResultOk);
    EXPECT_EQ(tagOf(out), 1);
    releaseObject(out);
}

TEST_F(MpFactoryTest, RegistryOrderAndOneClassPerKey)
{
    // Registered out of order; units compare as unsigned numbers (0xFFFF
    // after 'b'), a proper prefix first, sub-types as signed numbers.
    factory.registerClass(1, u"b", &createPlain<5>);
    // The tag of each registration is its expected place in the sorted order, from 0 for the
    // lowest sub-type to 8 for the highest.
    factory.registerClass(INT32_MIN, u"x", &createPlain<0>);
    factory.registerClass(1, u"\uFFFF", &createPlain<7>);
    factory.registerClass(1, u"ab", &createPlain<4>);
    factory.registerClass(2, u"A", &createPlain<8>);
    factory.registerClass(1, u"a", &createPlain<3>);
    factory.registerClass(-1, u"z", &createPlain<1>);
    factory.registerClass(1, u"\u00E9", &createPlain<6>);
    // An empty identifier is a valid key and sorts before the others of its sub-type.
    factory.registerClass(1, u"", &createPlain<2>);

    const std::vector<MpFactory::Key> expectedOrder = {
        {INT32_MIN, u"x"}, {-1, u"z"},     {1, u""},       {1, u"a"}, {1, u"ab"},
        {1, u"b"},         {1, u"\u00E9"}, {1, u"\uFFFF"}, {2, u"A"},
    };
    std::vector<MpFactory::Key> order;
    // The order comes from walking the registry itself, not from the calls above.
    for (const auto& entry : factory.registeredClasses())
        order.push_back(entry.first);
    EXPECT_TRUE(order == expectedOrder);

    for (size_t i = 0; i < expectedOrder.size(); ++i)
    {
        out = &out;
        ASSERT_EQ(factory.createInstance2(expectedOrder[i].second.c_str(), expectedOrder[i].first, &out),
                  gmpi::MpResultOk);
        // Ties each key to its own function: a mixed-up entry would answer another position's tag.
        EXPECT_EQ(tagOf(out), static_cast<int>(i));
        releaseObject(out);
    }
}

TEST_F(MpFactoryTest, RegistrationCopiesTheIdentifier)
{
    std::u16string id = u"Temporary";
    factory.registerClass(2, id.c_str(), &createPlain<1>);
    // Changes the caller's string after registration. A registry that kept only the pointer would
    // now miss the old name.
    id.assign(u"Overwritten");

    EXPECT_EQ(factory.createInstance2(u"Temporary", 2, &out), gmpi::MpResultOk);
    releaseObject(out);
}

TEST_F(MpFactoryTest, NullCreateFunctionIsUnsupported)
{
    factory.registerClass(2, u"Empty", nullptr);
    // The key is present, yet a host gets the same answer as for an unknown class. A function that
    // exists but throws gives MpResultFail instead.
    EXPECT_EQ(factory.createInstance2(u"Empty", 2, &out), gmpi::MpResultUnsupported);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(factory.createInstance(u"Empty", 2, &host, &out), gmpi::MpResultUnsupported);
    EXPECT_EQ(out, nullptr);
}

TEST_F(MpFactoryTest, ThrowingCreateFunctionGivesFailAndNull)
{
    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit a creation function.
    factory.registerClass(1, u"std", [] () -> gmpi::IMpUnknown* { throw std::runtime_error("no"); });
    factory.registerClass(1, u"text", [] () -> gmpi::IMpUnknown* { throw "host Interfaces not supported"; });
    factory.registerClass(1, u"int", [] () -> gmpi::IMpUnknown* { throw 42; });
    factory.registerClass(1, u"alloc", [] () -> gmpi::IMpUnknown* { throw std::bad_alloc(); });
    // A standard exception, a character string, an int and a failed allocation must all stop at
    // the factory, in both operations.
    for (const char16_t* id : {u"std", u"text", u"int", u"alloc"})
    {
        out = &out;
        EXPECT_EQ(factory.createInstance2(id, 1, &out), gmpi::MpResultFail);
        EXPECT_EQ(out, nullptr);
        out = &out;
        EXPECT_EQ(factory.createInstance(id, 1, &host, &out), gmpi::MpResultFail);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(MpFactoryTest, CreateInstanceHandsTheHostToAFirstGenerationObject)
{
    factory.registerClass(1, u"legacy", &createLegacy<HandOver::Succeeds>);

    ASSERT_EQ(factory.createInstance(u"legacy", 1, &host, &out), gmpi::MpResultOk);
    LegacyObject* created = LegacyObject::lastCreated;
    // The caller gets the primary pointer, although the factory used the object's second interface
    // to pass the host.
    EXPECT_EQ(out, static_cast<gmpi::IMpUnknown*>(static_cast<PrimaryInterface*>(created)));
    EXPECT_EQ(created->attachCalls, 1);
    EXPECT_EQ(created->receivedHost, &host);
    // Any reference taken to reach the hand-over interface has been given back; only the caller's
    // remains.
    EXPECT_EQ(created->currentReferenceCount(), 1);
    releaseObject(out);
}

TEST_F(MpFactoryTest, CreateInstance2HandsNothingOver)
{
    factory.registerClass(1, u"legacy", &createLegacy<HandOver::Succeeds>);

    ASSERT_EQ(factory.createInstance2(u"legacy", 1, &out), gmpi::MpResultOk);
    // Read before the release below, after which lastCreated no longer points at a live object.
    EXPECT_EQ(LegacyObject::lastCreated->attachCalls, 0);
    releaseObject(out);
}

TEST_F(MpFactoryTest, FailedHandOverReleasesTheObject)
{
    // attachHost answering MpResultFail, or (from a class that does not
    // contain its exceptions) throwing: the object goes, out stays null.
    factory.registerClass(1, u"fails", &createLegacy<HandOver::AnswersFail>);
    // attachHost guards its own body, so this throw also reaches the factory as MpResultFail.
    factory.registerClass(1, u"throws", &createLegacy<HandOver::Throws>);

    for (const char16_t* id : {u"fails", u"throws"})
    {
        out = &out;
        EXPECT_EQ(factory.createInstance(id, 1, &host, &out), gmpi::MpResultFail);
        EXPECT_EQ(out, nullptr);
        // The caller gets null and has nothing to release, so the factory must drop the only
        // reference itself.
        EXPECT_EQ(LiveCount::live, liveBefore);
    }
}

TEST_F(MpFactoryTest, AnswersItsThreeIdentifiersWithItself)
{
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_UNKNOWN, &gmpi::MP_IID_FACTORY, &gmpi::MP_IID_FACTORY2})
    {
        out = &out;
        EXPECT_EQ(factory.queryInterface(*iid, &out), gmpi::MpResultOk);
        // All three identifiers must give the same address, since hosts compare the IMpUnknown
        // pointer to tell objects apart.
        EXPECT_EQ(out, static_cast<gmpi::IMpUnknown*>(static_cast<gmpi::IMpFactory2*>(&factory)));
    }
    // Identifiers that belong to other kinds of object are refused, and out is set to null.
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_RETURNSTRING, &gmpi::MP_IID_LEGACY_INITIALIZATION})
    {
        out = &out;
        EXPECT_EQ(factory.queryInterface(*iid, &out), gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
    }
    // The factory is not counted: one release more than there were addRefs still answers 1, and
    // the instance, a plain member here, stays alive.
    EXPECT_EQ(factory.addRef(), 1);
    EXPECT_EQ(factory.release(), 1);
    EXPECT_EQ(factory.release(), 1);
}

TEST(MpFactoryBuildText, IsTheCompilerText)
{
    EXPECT_EQ(MpFactory::buildText(), u"MS Compiler V1929 (Release)");
    // The length leaves out the terminator; the capacities in the next test are built around this
    // 27.
    EXPECT_EQ(MpFactory::buildText().size(), 27u);
}

TEST(MpFactorySdkInfo, CopiesWithinCapacity)
{
    const std::u16string full = u"MS Compiler V1929 (Release)";
    // A value that does not occur in the text, so each unit still holding it was not written.
    constexpr char16_t guard = 0xBEEF;
    struct Case
    {
        int32_t capacity;
        int32_t result;
        std::u16string text; // what lands in the buffer, terminator not included
        bool writesTerminator;
    };
    // 27 units and the terminator need 28. At 27 there is room for 26 units, at 2 for one, at 1
    // for the terminator alone. Zero and negative capacities write nothing.
    const Case cases[] = {
        {28, gmpi::MpResultOk, full, true},
        {100, gmpi::MpResultOk, full, true},
        {27, gmpi::MpResultFail, full.substr(0, 26), true},
        {2, gmpi::MpResultFail, u"M", true},
        {1, gmpi::MpResultFail, u"", true},
        {0, gmpi::MpResultFail, u"", false},
        {-1, gmpi::MpResultFail, u"", false},
        {INT32_MIN, gmpi::MpResultFail, u"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        MpFactory factory;
        // Longer than the largest capacity tried, so a write past the text still lands inside the
        // vector and can be seen.
        std::vector<char16_t> buffer(120, guard);
        int32_t version = 0;
        EXPECT_EQ(factory.getSdkInfo(&version, c.capacity, buffer.data()), c.result);
        // The version is delivered even when the text does not fit.
        EXPECT_EQ(version, 30800);

        const size_t written = c.text.size() + (c.writesTerminator ? 1 : 0);
        // Built from a length and not from a terminator, so it also works for the cases that write
        // none.
        EXPECT_EQ(std::u16string(buffer.data(), c.text.size()), c.text);
        if (c.writesTerminator)
        {
            EXPECT_EQ(buffer[c.text.size()], u'\0');
        }
        // Nothing written beyond the text and its terminator, and so never past capacity.
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(written), buffer.end(),
                                [](char16_t u) { return u == guard; }));
    }
}
