// One way to declare a class on any base, and what the factory tells a host
// of it: registerPin's forms with names and directions on both generations,
// the same counting on every base, ClassRegistration::of<T>, the factory's
// description of its classes and pins through gmpi::IMpModuleDescription,
// and the developer's messages through gmpi::IMpModuleDiagnostics2.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>
#include <mpsdk/gui/MpGuiBase.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>
#include <mpsdk/gui/StringGuiPin.h>
#include <mpsdk/interfaces/Description.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include <mpsdk/factory/ModuleDiagnostics.h>

namespace
{
// Registers small GUI classes with a factory, reads them back through the factory's interfaces and
// compares the answers with tables written by hand. The fixture fills a fresh factory for each of
// its tests, and the constructors of the registered classes supply the pins that the description
// reports. Those classes share liveObjects through their Live base, so a test can tell whether
// objects made on its behalf are gone again. The diagnostics record is global as well, so the
// tests that read it reset it first.
int liveObjects = 0;

// Ties the counter to construction and destruction, so it also sees objects that the factory makes
// and drops by itself.
struct Live
{
    Live() { ++liveObjects; }
    ~Live() { --liveObjects; }
    // A copy would lower the counter when destroyed without having raised it, so copying is ruled
    // out.
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;
};

// Every registerPin form, on the second generation, declared without a
// counting wrapper.
class Modern final : public SeGuiInvisibleBase, Live
{
public:
    // The calls run in order because an automatic index is one past the index registered last:
    // text gets 0 and flag 1, then the explicit 7 and 9 move the sequence on, so plain gets 10.
    Modern()
    {
        registerPin(text, &Modern::onChange, "text");                        // next index, handler, name
        registerPin(flag, "flag", PinDirection::in);                           // next index, no handler
        registerPin(7, number, &Modern::onTagged, "number", PinDirection::out); // index, tagged handler
        registerPin(9, unnamed);                                                // index only: "pin 9"
        registerPin(plain, nullptr, nullptr, PinDirection::out);                // next index (10), no name
    }
    void onChange() {}
    void onTagged(int32_t) {}
    StringGuiPin text;
    MpGuiPin<bool> flag;
    MpGuiPin<int> number;
    MpGuiPin<int> unnamed;
    MpGuiPin<bool> plain;
};

// The same forms on the first generation, which had only the indexed ones.
class Legacy final : public MpGuiBase, Live
{
public:
    // Leaves a gap on purpose: level gets 0, label asks for 5, and state follows with 6 rather
    // than 1. Having no name, state is described as "pin 6".
    Legacy()
    {
        registerPin(level, &Legacy::onLevel, "level");
        registerPin(5, label, nullptr, "label", PinDirection::out);
        registerPin(state);
    }
    void onLevel() {}
    MpGuiPin<int> level;
    StringGuiPin label;
    MpGuiPin<bool> state;
};

// The class with a drawing base: the description must report both composited drawing bits for it,
// yet still the first generation.
class Meter final : public SeGuiCompositedDrawingBase, Live
{
public:
    Meter() { registerPin(value, &Meter::onValue, "value", PinDirection::in); }
    void onValue() {}
    MpGuiPin<int> value;
};

// The mpsdk 1.0 way: the wrapper on the second-generation base.
class OldStyle final : public gmpi_sdk::Counted<SeGuiInvisibleBase>, Live
{
public:
    // Also serves as the late registration in IsMadeOnceAndAnsweredByTheFactoryAsOneObject, where
    // only its key matters.
    OldStyle() { registerPin(0, pin); }
    MpGuiPin<int> pin;
};

// A creation function that yields no object. The description must still list its class, with
// unknown generation, no drawing and no pins, because there is nothing to inspect.
gmpi::IMpUnknown* createNothing()
{
    return nullptr;
}

class DescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{};
        liveObjects = 0;
        // Registered out of key order on purpose. Sorted by number and then identifier, the
        // classes come out as Nothing 0, Legacy 1, Modern 2 and Meter 3, and the tests use these
        // positions as class indices.
        factory.registerClass(2, u"Acme-Modern", &gmpi_sdk::factory_detail::createObject<Modern>);
        factory.registerClass(2, u"Acme-Legacy", &gmpi_sdk::factory_detail::createObject<Legacy>);
        factory.registerClass(3, u"Acme-Meter", &gmpi_sdk::factory_detail::createObject<Meter>);
        factory.registerClass(1, u"Acme-Nothing", &createNothing);
        void* answered = nullptr;
        // A fatal assertion, since the tests use the description without checking it for null. The
        // pointer comes back as void* and is cast to exactly the interface asked for.
        ASSERT_EQ(factory.queryInterface(gmpi::MP_IID_MODULE_DESCRIPTION, &answered), gmpi::MpResultOk);
        description = static_cast<gmpi::IMpModuleDescription*>(answered);
    }
    // Leaves an empty record for whichever test runs next in the same process.
    void TearDown() override { gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{}; }

    struct Pin
    {
        int32_t index;
        int32_t kind;
        int32_t direction;
        std::string name;
        // Compares all four fields, which lets a whole list of pins be checked with one EXPECT_EQ.
        bool operator==(const Pin&) const = default;
    };

    // Here i is a position in the class's pin list, while pin.index is the index the pin was
    // registered under: Modern's position 2 holds index 7. The checks are EXPECT, since the fatal
    // ASSERT forms need a function returning void.
    std::vector<Pin> pinsOf(int32_t classIndex, int32_t count)
    {
        std::vector<Pin> pins;
        for (int32_t i = 0; i < count; ++i)
        {
            Pin pin{};
            EXPECT_EQ(description->getPin(classIndex, i, &pin.index, &pin.kind, &pin.direction), gmpi::MpResultOk);
            char name[64] = {};
            // Starts at a value no text can have, so a length that was not written fails the
            // comparison below. The length leaves out the terminator.
            int32_t length = -1;
            EXPECT_EQ(description->getPinName(classIndex, i, sizeof name, name, &length), gmpi::MpResultOk);
            EXPECT_EQ(length, static_cast<int32_t>(std::strlen(name)));
            pin.name = name;
            pins.push_back(pin);
        }
        return pins;
    }

    MpFactory factory;
    // Points into the factory member above, which is the same object, so it is valid only as long
    // as the fixture.
    gmpi::IMpModuleDescription* description = nullptr;
};
} // namespace

TEST_F(DescriptionTest, ListsEveryClassInKeyOrderWithItsGenerationDrawingAndPins)
{
    struct Expected
    {
        int32_t subType;
        std::u16string identifier;
        int32_t generation;
        int32_t drawing;
        std::vector<Pin> pins;
    };
    using gmpi::MP_PIN_IN, gmpi::MP_PIN_OUT, gmpi::MP_PIN_IN_OUT;
    // Within a pin the numbers are index, kind and direction. Kind 8 goes with the int pins, 4
    // with bool and 1 with text. Pins registered without a direction are expected as
    // MP_PIN_IN_OUT, and those without a name as "pin " and their index.
    const std::vector<Expected> expected = {
        {1, u"Acme-Nothing", gmpi::MP_GENERATION_UNKNOWN, 0, {}},
        {2, u"Acme-Legacy", gmpi::MP_GENERATION_FIRST, 0,
         {{0, 8, MP_PIN_IN_OUT, "level"}, {5, 1, MP_PIN_OUT, "label"}, {6, 4, MP_PIN_IN_OUT, "pin 6"}}},
        {2, u"Acme-Modern", gmpi::MP_GENERATION_SECOND, 0,
         {{0, 1, MP_PIN_IN_OUT, "text"},
          {1, 4, MP_PIN_IN, "flag"},
          {7, 8, MP_PIN_OUT, "number"},
          {9, 8, MP_PIN_IN_OUT, "pin 9"},
          {10, 4, MP_PIN_OUT, "pin 10"}}},
        {3, u"Acme-Meter", gmpi::MP_GENERATION_FIRST,
         gmpi::MP_DRAWS_COMPOSITED | gmpi::MP_DRAWS_COMPOSITED_CONTEXT, {{0, 8, MP_PIN_IN, "value"}}},
    };

    int32_t count = -1;
    ASSERT_EQ(description->getClassCount(&count), gmpi::MpResultOk);
    // Must stop the test on a mismatch, because the loop uses i to index the expected list.
    ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        const Expected& want = expected[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        // The -1 values differ from every expected answer, including the legitimate 0 for no
        // drawing, so an output left unwritten shows up.
        int32_t subType = 0, generation = -1, drawing = -1, pinCount = -1;
        ASSERT_EQ(description->getClass(i, &subType, &generation, &drawing, &pinCount), gmpi::MpResultOk);
        EXPECT_EQ(subType, want.subType);
        EXPECT_EQ(generation, want.generation);
        EXPECT_EQ(drawing, want.drawing);
        char16_t identifier[32] = {};
        int32_t length = -1;
        // The capacity is counted in char16_t units, not bytes, and includes the terminator.
        EXPECT_EQ(description->getClassIdentifier(i, 32, identifier, &length), gmpi::MpResultOk);
        EXPECT_EQ(std::u16string(identifier), want.identifier);
        EXPECT_EQ(length, static_cast<int32_t>(want.identifier.size()));
        ASSERT_EQ(pinCount, static_cast<int32_t>(want.pins.size()));
        EXPECT_EQ(pinsOf(i, pinCount), want.pins);
    }
    // The objects made to look at are gone; the class that made none is
    // told of when the host creates it, not by the description.
    EXPECT_EQ(liveObjects, 0);
    EXPECT_EQ(gmpi_sdk::ModuleDiagnostics::record().containedFailureCount(), 0);
}

TEST_F(DescriptionTest, RefusesWhatItCannotAnswerAndNeverWritesPastTheBuffer)
{
    int32_t a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(description->getClassCount(nullptr), gmpi::MpResultFail);
    // Four classes are registered, so 0 to 3 are valid and these two values lie just outside each
    // end.
    for (const int32_t outOfRange : {-1, 4})
    {
        EXPECT_EQ(description->getClass(outOfRange, &a, &b, &c, &d), gmpi::MpResultFail);
        EXPECT_EQ(description->getPin(outOfRange, 0, &a, &b, &c), gmpi::MpResultFail);
    }
    // Class 1 exists, so the null output alone causes the refusal.
    EXPECT_EQ(description->getClass(1, &a, nullptr, &c, &d), gmpi::MpResultFail);
    EXPECT_EQ(description->getPin(2, 5, &a, &b, &c), gmpi::MpResultFail); // Modern has pins 0 to 4
    EXPECT_EQ(description->getPin(2, -1, &a, &b, &c), gmpi::MpResultFail);

    // A text that does not fit: cut, terminated, its whole length told.
    struct Case
    {
        int32_t capacity;
        int32_t answer;
        const char16_t* copied;
    };
    // One place goes to the terminator: capacity 5 leaves "Acme", 11 leaves ten of the eleven
    // characters, and 12 is the first that holds the whole identifier. The text in the capacity 0
    // case is not compared.
    for (const Case& test : {Case{0, gmpi::MpResultFail, u"~~~~~~"}, Case{1, gmpi::MpResultFail, u""},
                             Case{5, gmpi::MpResultFail, u"Acme"}, Case{11, gmpi::MpResultFail, u"Acme-Moder"},
                             Case{12, gmpi::MpResultOk, u"Acme-Modern"}})
    {
        char16_t buffer[16];
        // Fills all 16 places, more than the largest capacity of 12, so there is a marker to
        // inspect behind the end in every case.
        std::fill(std::begin(buffer), std::end(buffer), u'~');
        int32_t length = -1;
        EXPECT_EQ(description->getClassIdentifier(2, test.capacity, buffer, &length), test.answer) << test.capacity;
        // With capacity 0 not even a terminator is written, so building a string from the buffer
        // would read beyond it.
        if (test.capacity > 0)
        {
            EXPECT_EQ(std::u16string(buffer), test.copied);
            EXPECT_EQ(length, 11);
        }
        EXPECT_EQ(buffer[std::max(test.capacity, 0)], u'~') << "written past capacity " << test.capacity;
    }
    char name[4] = {'~', '~', '~', '~'};
    // Capacity 3 holds "nu" and the terminator, leaving the fourth place as the guard. The text is
    // copied even though no length is asked for.
    EXPECT_EQ(description->getPinName(2, 2, 3, name, nullptr), gmpi::MpResultFail); // "number"
    EXPECT_STREQ(name, "nu");
    EXPECT_EQ(name[3], '~');
}

TEST_F(DescriptionTest, IsMadeOnceAndAnsweredByTheFactoryAsOneObject)
{
    int32_t count = 0;
    // Asking before the late registration makes sure the description exists by then; otherwise the
    // new class could be counted in it.
    description->getClassCount(&count);
    factory.registerClass(4, u"Acme-Late", &gmpi_sdk::factory_detail::createObject<OldStyle>);
    description->getClassCount(&count);
    EXPECT_EQ(count, 4) << "the description does not change after it is made";

    void* unknown = nullptr;
    ASSERT_EQ(static_cast<gmpi::IMpUnknown*>(description)->queryInterface(gmpi::MP_IID_UNKNOWN, &unknown),
              gmpi::MpResultOk);
    // Asking any interface for IMpUnknown must give one and the same pointer, which is how a host
    // recognises an object. The cast goes through IMpFactory2 to select which IMpUnknown base is
    // meant.
    EXPECT_EQ(unknown, static_cast<gmpi::IMpUnknown*>(static_cast<gmpi::IMpFactory2*>(&factory)));
    // Both answer 1, so references do not govern the factory's lifetime; here it belongs to the
    // fixture.
    EXPECT_EQ(description->addRef(), 1);
    EXPECT_EQ(description->release(), 1);
}

// Counting: a class on any base, with or without the 1.0 wrapper, starts at
// one reference, counts once for all its interfaces and is destroyed by the
// release that brings it to 0.
TEST(DeclaringAClass, CountsTheSameOnEveryBase)
{
    struct Case
    {
        const char* base;
        gmpi::IMpUnknown* (*create)();
    };
    for (const Case& test : {Case{"SeGuiInvisibleBase", &gmpi_sdk::factory_detail::createObject<Modern>},
                             Case{"Counted<SeGuiInvisibleBase>", &gmpi_sdk::factory_detail::createObject<OldStyle>},
                             Case{"MpGuiBase", &gmpi_sdk::factory_detail::createObject<Legacy>},
                             Case{"SeGuiCompositedDrawingBase", &gmpi_sdk::factory_detail::createObject<Meter>}})
    {
        SCOPED_TRACE(test.base);
        // These tests have no fixture, so the counter is cleared by hand for each case.
        liveObjects = 0;
        gmpi::IMpUnknown* object = test.create();
        ASSERT_EQ(liveObjects, 1);
        void* unknown = nullptr;
        ASSERT_EQ(object->queryInterface(gmpi::MP_IID_UNKNOWN, &unknown), gmpi::MpResultOk);
        EXPECT_EQ(unknown, object) << "the creation function answers the primary pointer";
        // Creation gave one reference and the query above a second, so this is the third. Three
        // releases then lead through 2 and 1 to 0, and the object must not be touched after the
        // last.
        EXPECT_EQ(object->addRef(), 3);
        EXPECT_EQ(object->release(), 2);
        EXPECT_EQ(object->release(), 1);
        EXPECT_EQ(object->release(), 0);
        EXPECT_EQ(liveObjects, 0);
    }
    static_assert(sizeof(gmpi_sdk::Counted<SeGuiInvisibleBase>) == sizeof(SeGuiInvisibleBase),
                  "the wrapper on a counting base adds no second count");
}

TEST(DeclaringAClass, ClassRegistrationOfRegistersTheClassWithItsCreationFunction)
{
    // Goes to the shared factory that getFactory answers, not to a local one, hence an identifier
    // that no other test here uses.
    [[maybe_unused]] const auto registration = gmpi_sdk::ClassRegistration::of<Modern>(2, u"Acme-Registered-Modern");
    const auto& classes = gmpi_sdk::getFactory().registeredClasses();
    const auto found = classes.find({2, u"Acme-Registered-Modern"});
    ASSERT_NE(found, classes.end());
    // Comparing the function pointers shows which class was registered without creating an object.
    EXPECT_EQ(found->second, &gmpi_sdk::factory_detail::createObject<Modern>);
}

// A host without the interfaces a first-generation object needs is refused
// with a code; only the module's own exceptions are noted for its developer.
TEST(DeclaringAClass, AFirstGenerationBaseRefusesAHostWithoutNotingAFailure)
{
    gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{};
    // Answers for IMpUnknown alone, so it is a real host that lacks the needed interfaces. It is
    // uncounted because it lives on the stack and must not be deleted by a release.
    struct NoHost final : gmpi_sdk::Uncounted<gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IMpUnknown>>>
    {
    } bareHost;
    for (gmpi::IMpUnknown* host : {static_cast<gmpi::IMpUnknown*>(nullptr), static_cast<gmpi::IMpUnknown*>(&bareHost)})
    {
        for (auto create : {&gmpi_sdk::factory_detail::createObject<Legacy>,
                            &gmpi_sdk::factory_detail::createObject<Meter>})
        {
            // The creation function answers the primary pointer as IMpUnknown, so it is cast down
            // to reach the object's own interface.
            auto* object = static_cast<gmpi::IMpUserInterface*>(create());
            void* legacy = nullptr;
            ASSERT_EQ(object->queryInterface(gmpi::MP_IID_LEGACY_INITIALIZATION, &legacy), gmpi::MpResultOk);
            EXPECT_EQ(static_cast<gmpi::IMpLegacyInitialization*>(legacy)->attachHost(host), gmpi::MpResultFail);
            // The successful query added a reference, so two releases are needed: this one and the
            // one for creation.
            static_cast<gmpi::IMpUnknown*>(legacy)->release();
            object->release();
        }
    }
    EXPECT_EQ(gmpi_sdk::ModuleDiagnostics::record().containedFailureCount(), 0);

    // Contrasts with the refusals above: the same failure code reaches the caller, but since the
    // cause is an exception, it is counted and its text kept.
    struct Throwing final : MpGuiBase
    {
        int32_t connectHost(gmpi::IMpUnknown*) override { throw std::runtime_error("own mistake"); }
    };
    Throwing* throwing = new Throwing();
    EXPECT_EQ(throwing->attachHost(&bareHost), gmpi::MpResultFail);
    throwing->release();
    EXPECT_EQ(gmpi_sdk::ModuleDiagnostics::record().containedFailureCount(), 1);
    EXPECT_EQ(gmpi_sdk::ModuleDiagnostics::record().lastFailure(), "own mistake");
    gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{};
}

TEST(DeveloperMessages, TheLastOnesKeepTheirTextAndEveryOneIsCounted)
{
    gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{};
    MpFactory factory;
    void* answered = nullptr;
    ASSERT_EQ(factory.queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS2, &answered), gmpi::MpResultOk);
    auto* diagnostics = static_cast<gmpi::IMpModuleDiagnostics2*>(answered);
    void* first = nullptr;
    ASSERT_EQ(factory.queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS, &first), gmpi::MpResultOk);
    EXPECT_EQ(first, answered) << "one table serves both diagnostics interfaces";

    int32_t count = -1;
    EXPECT_EQ(diagnostics->getMessageCount(&count), gmpi::MpResultOk);
    EXPECT_EQ(count, 0);
    // Three more than are kept, so exactly messages 0, 1 and 2 drop out. The "message 18" expected
    // below holds for 16 kept messages, giving 19 in all, so changing the constant means changing
    // the cases too.
    constexpr int32_t left = gmpi::MP_DEVELOPER_MESSAGES_KEPT + 3;
    for (int32_t i = 0; i < left; ++i)
        gmpi_sdk::tellDeveloper(gmpi_sdk::DiagnosticText{} << "message " << int64_t{i});
    EXPECT_EQ(diagnostics->getMessageCount(&count), gmpi::MpResultOk);
    EXPECT_EQ(count, left);

    struct Case
    {
        int32_t number;
        int32_t answer;
        const char* text;
    };
    // Messages keep the number they were given, counted from 0, even after older ones are dropped:
    // 2 is gone, 3 is the oldest left, and left itself is one past the newest.
    for (const Case& test : {Case{-1, gmpi::MpResultFail, ""}, Case{0, gmpi::MpResultFail, ""},
                             Case{2, gmpi::MpResultFail, ""}, Case{3, gmpi::MpResultOk, "message 3"},
                             Case{left - 1, gmpi::MpResultOk, "message 18"}, Case{left, gmpi::MpResultFail, ""}})
    {
        // Starts non-empty, so the refused cases also prove that the text is cleared on failure.
        char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY] = "~";
        EXPECT_EQ(diagnostics->getMessage(test.number, sizeof text, text), test.answer) << test.number;
        EXPECT_STREQ(text, test.text) << test.number;
    }
    char small[4] = {};
    // Message 3 is still kept, so only the buffer is at fault: four places take "mes" and the
    // terminator, and the cut is reported as a failure.
    EXPECT_EQ(diagnostics->getMessage(3, sizeof small, small), gmpi::MpResultFail);
    EXPECT_STREQ(small, "mes");
    EXPECT_EQ(diagnostics->getMessage(3, 0, small), gmpi::MpResultFail);
    EXPECT_EQ(diagnostics->getMessageCount(nullptr), gmpi::MpResultFail);

    // A long text is cut to the bound, whole characters only.
    gmpi_sdk::tellDeveloper(std::string(300, 'x'));
    char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY] = {};
    // The long message takes the number left, which was refused above when nothing had that
    // number. The answer is success because the text was cut when it was stored, and what was
    // stored fits this buffer.
    EXPECT_EQ(diagnostics->getMessage(left, sizeof text, text), gmpi::MpResultOk);
    EXPECT_EQ(std::strlen(text), sizeof text - 1);
    gmpi_sdk::moduleDiagnostics = gmpi_sdk::ModuleDiagnostics{};
}
