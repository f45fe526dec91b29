// The module's record of its own mistakes: registrations refused (a class
// or a pin twice), failures contained by the guarded layer with their text,
// a creation function that answers no object, and how the factory hands the
// record to a host through gmpi::IMpModuleDiagnostics.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <mpsdk/factory/HostCallGuard.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include <mpsdk/factory/ModuleDiagnostics.h>
#include <mpsdk/factory/MpFactory.h>
#include "gui_test_objects.h"

namespace
{
using gmpi_sdk::ModuleDiagnostics;

// Provokes mistakes through MpFactory, a GUI object and the guardHostCall forms, then reads back
// what was recorded, either directly from ModuleDiagnostics::record() or through the interface the
// factory answers. Refused registrations go into a bounded list of texts without repeats;
// contained failures go into a counter and one last text. The record is shared by the whole
// process, so the fixture replaces it before and after each test, and the exact counts and lists
// expected here rest on that reset. problems() copies the list in record order, so a comparison
// checks order and number as well as wording.
std::vector<std::string> problems()
{
    std::vector<std::string> all;
    const ModuleDiagnostics& record = ModuleDiagnostics::record();
    for (int32_t i = 0; i < record.registrationProblemCount(); ++i)
        all.emplace_back(record.registrationProblem(i));
    return all;
}

// A GUI object whose author registered two pins under index 1.
class TwoPinsOnOneIndex final : public gmpi_sdk::Counted<SeGuiInvisibleBase>
{
public:
    TwoPinsOnOneIndex()
    {
        // The order decides the outcome: first takes index 1 and second is refused it. The problem
        // is recorded during construction, so making the object at all leaves an entry.
        registerPin(1, first);
        registerPin(1, second);
    }
    MpGuiPin<int> first;
    MpGuiPin<int> second;
};

gmpi::IMpUnknown* createTwoPins()
{
    // The caller takes over the new object's one reference and ends the object with release().
    return static_cast<gmpi::IMpUserInterface2B*>(new TwoPinsOnOneIndex());
}

gmpi::IMpUnknown* createNothing()
{
    // Null without an exception, so the factory has to notice the missing object itself; no guard
    // has anything to catch.
    return nullptr;
}

gmpi::IMpUnknown* createOnePlain()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new gui_test::ModernGui());
}

// Pairs a factory local to the test, whose registry starts empty, with the process-wide record,
// which does not start empty by itself.
class ModuleDiagnosticsTest : public ::testing::Test
{
protected:
    // The record is the module's (one per library); each test starts it afresh.
    void SetUp() override { gmpi_sdk::moduleDiagnostics = ModuleDiagnostics{}; }
    // Clearing again afterwards keeps this test's problems and failure count away from whatever
    // runs next in the same process.
    void TearDown() override { gmpi_sdk::moduleDiagnostics = ModuleDiagnostics{}; }

    MpFactory factory;
    // Points at itself so that it is not null: a call that must write null can then be told from
    // one that writes nothing.
    void* out = &out;
};
} // namespace

TEST_F(ModuleDiagnosticsTest, AContainedExceptionKeepsItsText)
{
    struct Case
    {
        const char* thrown;
        std::function<void()> raise;
        std::string text;
    };
    // The text for bad_alloc is taken from the library because its wording differs between
    // implementations. The int case has no text to read, so the record must supply a fixed
    // sentence instead.
    const std::vector<Case> cases{
        {"std::runtime_error", [] { throw std::runtime_error("odd text length"); }, "odd text length"},
        {"character string", [] { throw "host Interfaces not supported"; }, "host Interfaces not supported"},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        {"int", [] { throw 42; }, "an exception carrying no text"},
    };
    int32_t count = 0;
    for (const Case& each : cases)
    {
        EXPECT_EQ(gmpi_sdk::guardHostCall([&]() -> int32_t {
                      each.raise();
                      return gmpi::MpResultOk;
                  }),
                  gmpi::MpResultFail)
            << each.thrown;
        EXPECT_EQ(ModuleDiagnostics::record().lastFailure(), each.text) << each.thrown;
        // The count goes up once per pass, so it must be exact after each case and stands at 4
        // after the loop.
        EXPECT_EQ(ModuleDiagnostics::record().containedFailureCount(), ++count) << each.thrown;
    }
    // The two other forms of the layer record alike; a call that raises
    // nothing changes nothing.
    gmpi_sdk::guardHostCallNoResult([] { throw std::logic_error("without a result"); });
    EXPECT_EQ(ModuleDiagnostics::record().lastFailure(), "without a result");
    // The callable never returns, so the 7 can only be the fallback given as the first argument.
    EXPECT_EQ(gmpi_sdk::guardHostCallOr(7, []() -> int { throw std::logic_error("with 7"); }), 7);
    EXPECT_EQ(ModuleDiagnostics::record().lastFailure(), "with 7");
    // Success does not clear the last text: lastFailure() tells of the latest failure, not of the
    // latest call.
    EXPECT_EQ(gmpi_sdk::guardHostCall([] { return int32_t{gmpi::MpResultOk}; }), gmpi::MpResultOk);
    EXPECT_EQ(ModuleDiagnostics::record().lastFailure(), "with 7");
    // Four cases plus the two throwing calls above make 6; the successful call adds none.
    EXPECT_EQ(ModuleDiagnostics::record().containedFailureCount(), count + 2);
}

TEST_F(ModuleDiagnosticsTest, APinCallbackThatThrowsIsNamedAtTheHostsCall)
{
    // The host is declared before the object and the object is released before the scope ends, so
    // the object never outlives the host it was given.
    gui_test::RecordingHost host;
    auto* gui = new gui_test::ModernGui();
    gui->reaction = [] { throw std::runtime_error("odd text length"); };
    ASSERT_EQ(gui->attachHost(host.object()), gmpi::MpResultOk);

    // The exception starts in the reaction, inside the object, and must come out of the host's
    // call as a result code. It is counted once, however many layers it passes.
    EXPECT_EQ(gui->onPinUpdate(0, 0), gmpi::MpResultFail);
    EXPECT_EQ(ModuleDiagnostics::record().lastFailure(), "odd text length");
    EXPECT_EQ(ModuleDiagnostics::record().containedFailureCount(), 1);
    // The object stays usable; an update that raises nothing adds nothing.
    gui->reaction = nullptr;
    EXPECT_EQ(gui->onPinUpdate(0, 0), gmpi::MpResultOk);
    EXPECT_EQ(ModuleDiagnostics::record().containedFailureCount(), 1);
    gui->release();
}

TEST_F(ModuleDiagnosticsTest, RefusedRegistrationsAreKeptOnceEach)
{
    // The function registered first differs from the later ones: createTwoPins would add a pin
    // problem of its own if it ever replaced this one.
    factory.registerClass(2, u"Word Count", &createOnePlain);
    factory.registerClass(2, u"Word Count", &createTwoPins); // the first stays
    factory.registerClass(2, u"Word Count", &createTwoPins); // the same mistake again
    factory.registerClass(3, u"Word Count", &createTwoPins); // another key: no problem
    // A missing creation function is recorded at registration, before anyone tries to create the
    // class.
    factory.registerClass(2, u"Empty", nullptr);
    // The identifier is UTF-16 and the recorded text is UTF-8. The last character takes two UTF-16
    // units, which must be joined into one four-byte sequence.
    factory.registerClass(2, u"Caf\u00E9 \U0001F600", &createOnePlain);
    factory.registerClass(2, u"Caf\u00E9 \U0001F600", &createOnePlain);

    // Seven registrations leave three entries, in the order the mistakes first arose.
    EXPECT_EQ(problems(), (std::vector<std::string>{
                              "class \"Word Count\" (sub-type 2) registered twice: the first registration stays in force",
                              "class \"Empty\" (sub-type 2) registered without a creation function: it cannot be created",
                              "class \"Caf\u00E9 \U0001F600\" (sub-type 2) registered twice: the first "
                              "registration stays in force",
                          }));
    // The refused duplicates must not have damaged the entry that stays: the class can still be
    // created.
    EXPECT_EQ(factory.createInstance2(u"Word Count", 2, &out), gmpi::MpResultOk);
    static_cast<gmpi::IMpUnknown*>(out)->release();
}

TEST_F(ModuleDiagnosticsTest, ASecondPinOnOneIndexIsRefusedAndNamedWithItsClass)
{
    // Made directly, the object's class is not known to the record.
    auto* direct = new TwoPinsOnOneIndex();
    // The lookup by at() also proves that index 1 is present, since a missing key would throw.
    ASSERT_EQ(direct->pins.at(1), &direct->first); // the first keeps the index
    EXPECT_EQ(direct->second.index, 1);            // the second still records it
    direct->release();
    // Made by the factory, the problem names the class; a second object
    // repeats the mistake, which is kept once.
    factory.registerClass(2, u"Word Count", &createTwoPins);
    // The first pass adds the text that names the class; the second produces the same text, which
    // is not added again.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(factory.createInstance2(u"Word Count", 2, &out), gmpi::MpResultOk);
        static_cast<gmpi::IMpUnknown*>(out)->release();
    }
    // Two entries although three objects were made. The class name is part of the text, so the
    // direct object's problem and the factory's count as different.
    EXPECT_EQ(problems(), (std::vector<std::string>{
                              "a second pin registered under pin index 1: the pin registered first keeps the index",
                              "class \"Word Count\" (sub-type 2): a second pin registered under pin index 1: the pin "
                              "registered first keeps the index",
                          }));
}

TEST_F(ModuleDiagnosticsTest, KeepsAtMostItsCapacityAndSaysWhenMoreArose)
{
    std::vector<std::u16string> ids;
    // Each identifier ends in a different character, from 'A' to 'h' (65 + 39 = 104). Equal texts
    // would be kept once and never fill the record.
    for (int i = 0; i < 40; ++i)
        ids.push_back(u"class " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    for (const std::u16string& id : ids)
        factory.registerClass(1, id.c_str(), nullptr);
    const std::vector<std::string> kept = problems();
    // Stops the test on a wrong size, because the checks below index into the list.
    ASSERT_EQ(kept.size(), static_cast<size_t>(ModuleDiagnostics::problemCapacity));
    // The notice takes the last place in the list, so a full record holds one real problem fewer
    // than its capacity.
    EXPECT_EQ(kept.back(), "more registration problems arose than are kept");
    // Entry 30 belongs to i = 30, and 65 + 30 = 95 is '_'. Early problems therefore stay in place
    // when later ones overflow.
    EXPECT_EQ(kept[30].substr(0, 15), "class \"class _\"");
}

TEST_F(ModuleDiagnosticsTest, ACreationFunctionThatAnswersNothingFails)
{
    factory.registerClass(2, u"Hollow", &createNothing);
    gui_test::RecordingHost host;
    EXPECT_EQ(factory.createInstance2(u"Hollow", 2, &out), gmpi::MpResultFail);
    EXPECT_EQ(out, nullptr);
    // The call above left null here; a fresh value shows that the next call writes null itself.
    out = &out;
    EXPECT_EQ(factory.createInstance(u"Hollow", 2, host.object(), &out), gmpi::MpResultFail);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ModuleDiagnostics::record().lastFailure(),
              "class \"Hollow\" (sub-type 2): its creation function answered no object");
    // Both creation operations record the failure, one each, with the same text.
    EXPECT_EQ(ModuleDiagnostics::record().containedFailureCount(), 2);
    // The function was not null when registered, so this is a failure at creation and not a
    // registration problem.
    EXPECT_TRUE(problems().empty());
}

TEST_F(ModuleDiagnosticsTest, LongTextsAreCutAtACharacterBoundary)
{
    // 200 two-byte letters: the record keeps what fits its capacity, whole
    // letters only.
    std::string letters;
    // Each letter is two bytes in UTF-8, so the text has 400 bytes and must be cut.
    for (int i = 0; i < 200; ++i)
        letters += "\u00E9";
    gmpi_sdk::guardHostCallNoResult([&] { throw std::runtime_error(letters); });
    const std::string_view kept = ModuleDiagnostics::record().lastFailure();
    EXPECT_EQ(kept.size(), 254u); // 127 letters and the terminator fill 255 of 256
    EXPECT_EQ(kept, letters.substr(0, 254));

    struct Case
    {
        std::string text;
        size_t capacity;
        bool whole;
        std::string copied;
    };
    // The capacity includes the terminator. The first text has 1 + 2 + 3 = 6 bytes, so 7 is the
    // least that holds it whole. With 6, five bytes are usable: three go to the first two
    // characters, and the two left are too few for the third.
    const std::vector<Case> cases{
        {"a\u00E9\u20AC", 7, true, "a\u00E9\u20AC"},
        {"a\u00E9\u20AC", 6, false, "a\u00E9"},  // the three-byte euro sign does not fit
        {"a\u00E9\u20AC", 3, false, "a"},        // nor the second byte of the e
        {"a\u00E9\u20AC", 1, false, ""},
        {"\xF0\x9F\x98\x80", 4, false, ""},      // a four-byte sequence, one byte short
        {"\xE2\x82", 3, true, "\xE2\x82"},       // a broken sequence at the end is copied as it is
    };
    for (const Case& each : cases)
    {
        char buffer[16];
        // The filler leaves no terminator in the buffer, so reading it as a string below works
        // only if the copy wrote one.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(gmpi_sdk::copyDiagnosticText(each.text, buffer, each.capacity), each.whole) << each.capacity;
        EXPECT_EQ(std::string(buffer), each.copied) << each.capacity;
        // The buffer is larger than the largest capacity tried, so this index is valid and shows a
        // write one byte too far.
        EXPECT_EQ(buffer[each.capacity], 'x') << "written past the capacity " << each.capacity;
    }
    char untouched = 'x';
    // With no room even for a terminator, nothing may be written and the answer is false.
    EXPECT_FALSE(gmpi_sdk::copyDiagnosticText("a", &untouched, 0));
    EXPECT_EQ(untouched, 'x');
}

TEST_F(ModuleDiagnosticsTest, TheFactoryAnswersTheRecordThroughItsOwnTable)
{
    // Two registrations under one key give one problem, and the throw below gives one failure; the
    // counts read through the interface must match.
    factory.registerClass(2, u"Word Count", &createTwoPins);
    factory.registerClass(2, u"Word Count", &createTwoPins);
    gmpi_sdk::guardHostCallNoResult([] { throw std::runtime_error("odd text length"); });

    ASSERT_EQ(factory.queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS, &out), gmpi::MpResultOk);
    // The void pointer must already be the one for this interface, because a cast from void*
    // adjusts nothing.
    auto* diagnostics = static_cast<gmpi::IMpModuleDiagnostics*>(out);
    EXPECT_EQ(diagnostics, static_cast<gmpi::IMpModuleDiagnostics*>(&factory));
    // One identity: back to the factory's primary pointer through the second table.
    void* back = nullptr;
    ASSERT_EQ(diagnostics->queryInterface(gmpi::MP_IID_UNKNOWN, &back), gmpi::MpResultOk);
    // The cast by way of IMpFactory2 names the base whose IMpUnknown is the primary pointer.
    EXPECT_EQ(back, static_cast<gmpi::IMpUnknown*>(static_cast<gmpi::IMpFactory2*>(&factory)));
    // Both calls answer 1: the factory is not counted, so a host's release cannot end it and the
    // pointers obtained above need no release.
    EXPECT_EQ(diagnostics->addRef(), 1);
    EXPECT_EQ(diagnostics->release(), 1);

    int32_t count = -1;
    EXPECT_EQ(diagnostics->getRegistrationProblemCount(&count), gmpi::MpResultOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(diagnostics->getFailureCount(&count), gmpi::MpResultOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(diagnostics->getRegistrationProblemCount(nullptr), gmpi::MpResultFail);
    EXPECT_EQ(diagnostics->getFailureCount(nullptr), gmpi::MpResultFail);

    char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY];
    EXPECT_EQ(diagnostics->getLastFailure(sizeof text, text), gmpi::MpResultOk);
    EXPECT_STREQ(text, "odd text length");
    // Capacity 4 holds three characters and the terminator. The failure says the text is
    // incomplete, yet the part that fits is still delivered.
    EXPECT_EQ(diagnostics->getLastFailure(4, text), gmpi::MpResultFail); // cut short, terminated
    EXPECT_STREQ(text, "odd");
    EXPECT_EQ(diagnostics->getRegistrationProblem(0, sizeof text, text), gmpi::MpResultOk);
    EXPECT_STREQ(text, "class \"Word Count\" (sub-type 2) registered twice: the first registration stays in force");
    // One problem is stored, so 0 is the only valid index; 1 is the first one past the end.
    for (const int32_t outOfRange : {-1, 1, INT32_MAX})
    {
        std::strcpy(text, "untouched");
        EXPECT_EQ(diagnostics->getRegistrationProblem(outOfRange, sizeof text, text), gmpi::MpResultFail);
        // An index out of range empties a usable buffer, so a host does not read an old text as
        // the answer.
        EXPECT_STREQ(text, "") << outOfRange;
    }
    // Without a usable capacity or buffer the calls fail and write nothing, unlike the bad index
    // above, which leaves an empty string.
    std::strcpy(text, "untouched");
    EXPECT_EQ(diagnostics->getLastFailure(0, text), gmpi::MpResultFail);
    EXPECT_EQ(diagnostics->getRegistrationProblem(0, -1, text), gmpi::MpResultFail);
    EXPECT_EQ(diagnostics->getLastFailure(sizeof text, nullptr), gmpi::MpResultFail);
    EXPECT_STREQ(text, "untouched");
}

TEST_F(ModuleDiagnosticsTest, ACorrectModuleRecordsNothing)
{
    factory.registerClass(2, u"Plain", &createOnePlain);
    gui_test::RecordingHost host;
    auto* gui = new gui_test::ModernGui();
    ASSERT_EQ(gui->attachHost(host.object()), gmpi::MpResultOk);
    const int32_t number = 5;
    // The value arrives first and the update is announced after it, the full path of a pin change
    // without any failure.
    EXPECT_EQ(gui->receivePinValue(1, 0, sizeof number, &number), gmpi::MpResultOk);
    EXPECT_EQ(gui->onPinUpdate(1, 0), gmpi::MpResultOk);
    gui->release();

    char text[8] = "x";
    ASSERT_EQ(factory.queryInterface(gmpi::MP_IID_MODULE_DIAGNOSTICS, &out), gmpi::MpResultOk);
    // Having no failure to report is a success with an empty text; the initial "x" shows that the
    // terminator was really written.
    EXPECT_EQ(static_cast<gmpi::IMpModuleDiagnostics*>(out)->getLastFailure(sizeof text, text), gmpi::MpResultOk);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ModuleDiagnostics::record().containedFailureCount(), 0);
}
