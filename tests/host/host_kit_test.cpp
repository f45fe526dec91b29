// The host kit (mpsdk::host) against the built textfile module: the counted
// pointer, both creation calls, the ready host object and its dialogs, and
// the pin recorder.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <mpsdk/host/HostError.h>
#include <mpsdk/host/InterfacePtr.h>
#include <mpsdk/host/ModuleCallGuard.h>
#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Utf8Paths.h>
#include <mpsdk/factory/ModuleDiagnostics.h>
#include <mpsdk/interfaces/Interfaces.h>

#include "support/BuiltModule.h"
#include "support/ScriptedHost.h"
#include "support/TableCall.h"
#include "support/TablePositions.h"
#include "support/TempFolder.h"

namespace
{
using namespace mpsdk::host;

// Runs the host-side kit against the built module and against small hand-made inputs. Tests that
// need a host take a QuietHost, whose pins, dialogs and resources answer the calls made on its
// host object. The session test instead hands a trace, a recorder and scripted dialogs to a
// ModuleSession, which loads the module and presses its buttons. What went over the pins is then
// read back from the recorder or from the trace text. Interface pointers got through a raw query
// are given back by hand, while adopted ones release themselves.
const std::u16string textFileClass = u"Orvik-Text File";

// The kit's ready host object, tracing nothing, with no dialog answers and no
// resources.
struct QuietHost
{
    // Members are built in this order and destroyed in reverse. The recorder takes the trace, and
    // the host object takes all four others, so the object must stay last.
    Trace trace{std::cerr, false};
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    ResourceFolder resources{std::nullopt};
    HostObject object{pins, dialogs, resources, trace};
};

TEST(HostKit, InterfacePtrCountsAndAsksByType)
{
    // The object is declared after the library, the factory and the host, so even when an
    // assertion leaves early its release runs while those three still exist.
    ModuleLibrary library(testing_host::builtModulePath());
    ModuleFactory factory(library.factoryEntry());
    QuietHost quiet;
    HostObject& host = quiet.object;

    auto object = adopt(factory.create(textFileClass.c_str(), 2, host.asUnknown()));
    ASSERT_TRUE(object);
    {
        auto gui = object.as<gmpi::IMpUserInterface2B>();
        ASSERT_TRUE(gui);
        auto copy = gui; // a reference of its own
        // Creation gives one reference, the query a second and the copy a third; dropping the copy
        // answers the two that remain.
        EXPECT_EQ(copy.reset(), 2) << "the object, the pointer asked for, and this copy";
        EXPECT_FALSE(object.as<gmpi::IMpUserInterface>()) << "textfile is a second-generation object";
        EXPECT_FALSE(object.as<gmpi::IMpFactory>());
    }
    // The block's end has already dropped the pointer asked for, so the count goes from 1 to 0
    // here.
    EXPECT_EQ(object.reset(), 0) << "the last reference ends the object";
    EXPECT_EQ(object.reset(), 0) << "nothing held: nothing released";
}

TEST(HostKit, CreatesThroughEitherCall)
{
    ModuleLibrary library(testing_host::builtModulePath());
    ModuleFactory factory(library.factoryEntry());
    // Asserted first because the last pass of the loop asks for this call by name.
    ASSERT_TRUE(factory.hasCreateInstance2());
    for (const auto call : {ModuleFactory::CreateCall::Preferred, ModuleFactory::CreateCall::CreateInstance,
                            ModuleFactory::CreateCall::CreateInstance2})
    {
        // No host is given, so creation has to succeed without one. The adopted object ends with
        // its pass, before the next call creates another.
        auto object = adopt(factory.create(textFileClass.c_str(), 2, nullptr, call));
        EXPECT_TRUE(object.as<gmpi::IMpUserInterface2B>());
    }
    try
    {
        // The call is named so that the message can be checked for it: "createInstance2 answered"
        // would not contain the text searched for below.
        factory.create(u"No Such Class", 2, nullptr, ModuleFactory::CreateCall::CreateInstance);
        FAIL() << "an unknown class was created";
    }
    catch (const HostError& error)
    {
        EXPECT_NE(std::string(error.what()).find("createInstance answered"), std::string::npos) << error.what();
    }
}

TEST(HostKit, LoadingNamesWhatIsWrong)
{
    testing_host::TempFolder folder;
    const struct
    {
        std::string path;
        const char* naming;
    } cases[] = {
        {(folder.path() / "missing.so").string(), "no such file"},
        {folder.path().string(), "it is a folder"},
    };
    // Both paths must fail in the constructor, with a message that tells the two causes apart.
    // Reaching FAIL leaves the whole test, so a later case would not run.
    for (const auto& bad : cases)
    {
        try
        {
            ModuleLibrary library(bad.path);
            FAIL() << bad.path << " loaded";
        }
        catch (const HostError& error)
        {
            EXPECT_NE(std::string(error.what()).find(bad.naming), std::string::npos) << error.what();
        }
    }
}

TEST(HostKit, TheHostObjectAnswersEveryOperation)
{
    QuietHost quiet;
    HostObject& host = quiet.object;
    PinRecorder& pins = quiet.pins;
    IMpUiHost2* ui = nullptr;
    // A successful query takes a reference, which the release at the end of the test gives back.
    ASSERT_EQ(gmpi::query(*host.asUnknown(), ui), gmpi::MpResultOk);
    // Four bytes, lowest first, make the integer 7; the literal's closing zero is not counted in
    // the size.
    EXPECT_EQ(ui->writePinValue(3, 4, "\x07\x00\x00\x00", 0), gmpi::MpResultOk);
    EXPECT_EQ(ui->writePinValue(3, -1, nullptr, 0), gmpi::MpResultOk) << "an unreadable value is noted, not read";
    // One value only: the write with size -1 was answered with success but added nothing to the
    // pin's values.
    EXPECT_EQ(pins.values(3), std::vector<std::string>{intWireForm(7)});
    EXPECT_EQ(ui->resolveResourcePath("a.txt", "Text", nullptr), gmpi::MpResultFail);
    IMpDialogProvider* provider = nullptr;
    ASSERT_EQ(gmpi::query(*host.asUnknown(), provider), gmpi::MpResultOk);
    IMpFilePicker* picker = nullptr;
    // For a kind the host does not offer, the out pointer must stay null as well as the call
    // failing.
    EXPECT_EQ(provider->newFileDialog(7, &picker), gmpi::MpResultUnsupported);
    EXPECT_EQ(picker, nullptr);
    ASSERT_EQ(provider->newFileDialog(MP_FILE_DIALOG_SAVE, &picker), gmpi::MpResultOk);
    EXPECT_EQ(host.unreleasedDialogs().size(), 1u);
    // The host lists a dialog from its creation until its last release, so this one release must
    // empty the list.
    EXPECT_EQ(picker->release(), 0);
    EXPECT_TRUE(host.unreleasedDialogs().empty());
    provider->release();
    ui->release();
}

// Positions 4 to 9 of IMpUiHost2 are operations the kit's host and the tests'
// host do not carry out: they answer MpResultFail, the code of an operation an
// object does not carry out (MpResultUnsupported says an identifier is not
// answered).
TEST(HostKit, HostsAnswerTheOperationsTheyDoNotCarryOutWithFail)
{
    QuietHost kitHost;
    testing_host::ScriptedHost testHost;
    namespace at = testing_host::positions;
    // Both hosts go through the same loop as plain IMpUnknown pointers, so the kit's host and the
    // tests' host are held to the same answers.
    for (gmpi::IMpUnknown* host : {kitHost.object.asUnknown(), static_cast<gmpi::IMpUnknown*>(&testHost)})
    {
        void* ui = nullptr;
        ASSERT_EQ(testing_host::callAt<int32_t>(host, at::unknown::queryInterface, &gmpi::MP_IID_UI_HOST2, &ui),
                  gmpi::MpResultOk);
        for (int position = at::uiHost2::firstUnused; position <= at::uiHost2::lastUnused; ++position)
            EXPECT_EQ(testing_host::callAt<int32_t>(ui, position), gmpi::MpResultFail) << "position " << position;
        testing_host::callAt<int32_t>(ui, at::unknown::release);
    }
}

TEST(HostKit, ScriptedDialogsAnswerEachKindInOrder)
{
    ScriptedDialogs dialogs;
    // The save answer is scripted first but asked for third: each kind has its own queue, so the
    // order counts only among answers of the same kind.
    dialogs.confirmNext(MP_FILE_DIALOG_SAVE, "b.txt");
    dialogs.confirmNext(MP_FILE_DIALOG_OPEN, "a.txt");
    dialogs.cancelNext(MP_FILE_DIALOG_OPEN);
    dialogs.confirmNext(MP_FILE_DIALOG_OPEN, "c.txt");
    EXPECT_EQ(dialogs.answer(MP_FILE_DIALOG_OPEN), DialogAnswer::confirm("a.txt"));
    EXPECT_EQ(dialogs.answer(MP_FILE_DIALOG_OPEN), DialogAnswer::cancel());
    EXPECT_EQ(dialogs.answer(MP_FILE_DIALOG_SAVE), DialogAnswer::confirm("b.txt"));
    EXPECT_EQ(dialogs.answer(MP_FILE_DIALOG_OPEN), DialogAnswer::confirm("c.txt"));
    EXPECT_EQ(dialogs.answer(MP_FILE_DIALOG_SAVE), DialogAnswer::cancel()) << "no answer left: cancelled";
    // The fifth request counts as shown although no answer was scripted for it.
    EXPECT_EQ(dialogs.dialogsShown().size(), 5u);
}

TEST(HostKit, ASessionDrivesTextFileAndRecordsEveryValueInOrder)
{
    testing_host::TempFolder folder;
    const auto file = folder.path() / "in.txt";
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the module reads the file.
        std::ofstream(file, std::ios::binary) << "chosen";
    }
    std::ostringstream traced;
    Trace trace(traced, true);
    PinRecorder pins(trace);
    pins.declare(0, PinKind::Text, "text");
    ScriptedDialogs dialogs;
    dialogs.confirmNext(MP_FILE_DIALOG_OPEN, fullPathOf(file.string()));
    {
        // The session ends with this block, so whatever its teardown traces is already in the text
        // when the checks below search it for a leak.
        ModuleSession session({testing_host::builtModulePath(), textFileClass, 2, std::nullopt}, pins, dialogs, trace);
        session.object().pressAndRelease(2);
    }
    EXPECT_EQ(pins.lastText(0), "chosen");
    EXPECT_EQ(pins.values(1).size(), 1u) << "the chosen path, once";
    EXPECT_NE(traced.str().find("pin 0 text text \"chosen\""), std::string::npos) << traced.str();
    EXPECT_EQ(traced.str().find("leak"), std::string::npos) << traced.str();
    EXPECT_FALSE(pins.pulsed(4));
}

TEST(HostKit, PinKindsDeclaredStayAndKindsSentFillIn)
{
    std::ostringstream traced;
    Trace trace(traced, true);
    PinRecorder pins(trace);
    pins.declare(1, PinKind::Bool, "done");
    // Pin 1 was declared Bool, so the Int learned here is ignored and its value is traced as true
    // or false. Pin 2 has no declaration and takes the Int.
    pins.learnFromHost(1, PinKind::Int);
    pins.learnFromHost(2, PinKind::Int);
    const std::string on = boolWireForm(true), off = boolWireForm(false), seven = intWireForm(7);
    pins.record(1, 1, on.data());
    pins.record(1, 1, off.data());
    pins.record(2, 4, seven.data());
    // Pin 3 has no kind from either source, so its value is traced as a byte count and the bytes
    // in hex.
    pins.record(3, 4, seven.data());
    // True followed by false on the same pin is what counts as a pulse.
    EXPECT_TRUE(pins.pulsed(1));
    EXPECT_EQ(traced.str(), "pin 1 done bool true\npin 1 done bool false\npin 2 int 7\npin 3 4 bytes 07 00 00 00\n");
}

// What the module calls on the kit's objects is guarded on the host's side:
// an exception answers a failure and is kept in the kit's record, where the
// host reads it, and never in a module's diagnostics.
TEST(HostKit, ModuleCallGuardKeepsWhatItContainedForTheHost)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*raise)();
        const char* kept;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("no room for the value"); }, "no room for the value"},
        {"a text", [] { throw "a thrown text"; }, "a thrown text"},
        {"anything else", [] { throw 7; }, "an exception carrying no text"},
    };
    // Both counts are compared with their values from before, since failures contained earlier in
    // the same process may already be in the records.
    const int32_t moduleFailuresBefore = gmpi_sdk::ModuleDiagnostics::record().containedFailureCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t before = containedHostFailures().count;
        EXPECT_EQ(guardModuleCall([&]() -> int32_t {
                      c.raise();
                      // Reached only if nothing was thrown; the guard would then pass on success
                      // and the check would fail.
                      return gmpi::MpResultOk;
                  }),
                  gmpi::MpResultFail);
        EXPECT_EQ(containedHostFailures().count, before + 1);
        EXPECT_EQ(containedHostFailures().lastText, c.kept);
    }
    // Without an exception the guard hands back the call's own answer.
    EXPECT_EQ(guardModuleCall([] { return int32_t{gmpi::MpResultOk}; }), gmpi::MpResultOk);
    EXPECT_EQ(gmpi_sdk::ModuleDiagnostics::record().containedFailureCount(), moduleFailuresBefore);
}
} // namespace
