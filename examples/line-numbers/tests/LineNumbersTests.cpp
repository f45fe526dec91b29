// The module's own tests: the built library loaded as a host loads it, with
// the host kit (mpsdk::host), its pins driven by index and the values it
// sends checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <mpsdk/host/ModuleDiagnosticsReader.h>
#include <mpsdk/host/ModuleSession.h>
#include <mpsdk/host/TextEncoding.h>

namespace
{
using namespace mpsdk::host;

constexpr int32_t numberedText = 0;
constexpr int32_t fileName = 1;
// Only this pin has a callback, so a test delivers the file name first and then this number; the
// file is read and numbered at that second step.
constexpr int32_t firstNumber = 5;

class LineNumbers : public ::testing::Test
{
protected:
    LineNumbers() { std::filesystem::create_directories(folder); }
    // This body runs before the members are destroyed, so the session is still alive here. The
    // folder can go because the module's stream is local to its read and closed by then.
    ~LineNumbers() override { std::filesystem::remove_all(folder); }

    std::string file(const std::string& name, const std::string& content)
    {
        const auto path = folder / name;
        // Binary mode keeps "\n" a single byte on every platform. The temporary stream closes at
        // the end of the statement, so the content is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    void send(int32_t pin, const std::string& utf8)
    {
        session.object().deliver(pin, textWireForm(utf16FromUtf8(utf8)));
    }
    void send(int32_t pin, int32_t value) { session.object().deliver(pin, intWireForm(value)); }

    // Named after the running test, so tests run in parallel processes do not delete each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("line_numbers_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Trace trace{std::cerr, false};
    PinRecorder pins{trace};
    ScriptedDialogs dialogs;
    // Declared last because it is built from the members above, and so it is destroyed before
    // them.
    ModuleSession session{{LINE_NUMBERS_MODULE, u"Orvik-Line Numbers", 2, {}}, pins, dialogs, trace};
};

TEST_F(LineNumbers, NumbersEachLineFromTheFirstNumber)
{
    send(fileName, file("poem.txt", "one\ntwo\nthree"));
    send(firstNumber, 9);
    // The number is counted, not padded: 9 is followed by 10. "three" had no line end and gets
    // none.
    EXPECT_EQ(pins.lastText(numberedText), "9: one\n10: two\n11: three");
}

TEST_F(LineNumbers, EachUpdateNumbersTheFileAgain)
{
    send(fileName, file("a.txt", "x\n"));
    send(firstNumber, 1);
    send(firstNumber, -3);
    send(firstNumber, -3); // the same text: nothing new to send
    const std::vector<std::string> sent = pins.values(numberedText);
    // Three updates but two values: "1: x\n", then "-3: x\n" once.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(pins.lastText(numberedText), "-3: x\n");
}

TEST_F(LineNumbers, AFileThatCannotBeReadSendsNothing)
{
    send(fileName, (folder / "missing.txt").string());
    send(firstNumber, 1);
    EXPECT_TRUE(pins.values(numberedText).empty());
}

TEST_F(LineNumbers, TextThatIsNotUtf8IsRefusedAndTheOldTextStays)
{
    const ModuleDiagnosticsReader diagnostics(session.moduleFactory().entryObject());
    send(fileName, file("good.txt", "fine\n"));
    send(firstNumber, 1);
    EXPECT_EQ(diagnostics.messageCount(), 0);
    // Neither byte can occur in UTF-8. Numbering still yields "2: " and the two bytes; it is the
    // conversion for the text pin that raises.
    send(fileName, file("bad.txt", "\xff\xfe"));
    send(firstNumber, 2);
    EXPECT_EQ(pins.values(numberedText).size(), 1u);
    EXPECT_EQ(pins.lastText(numberedText), "1: fine\n");
    // The module tells its developer why, and contains nothing.
    EXPECT_EQ(diagnostics.messagesFrom(0),
              std::vector<std::string>{"the file is not UTF-8 text: the numbered text stays as it was"});
    EXPECT_EQ(diagnostics.failureCount(), 0);
}

TEST_F(LineNumbers, ATracedSessionShowsTheMessageAtItsCall)
{
    std::ostringstream lines;
    Trace traced{lines, true};
    PinRecorder tracedPins{traced};
    ModuleSession tracedSession{{LINE_NUMBERS_MODULE, u"Orvik-Line Numbers", 2, {}}, tracedPins, dialogs, traced};
    // Delivered directly, since send() reaches only the fixture's untraced session.
    tracedSession.object().deliver(fileName, textWireForm(utf16FromUtf8(file("bad.txt", "\xff"))));
    tracedSession.object().deliver(firstNumber, intWireForm(1));
    EXPECT_NE(lines.str().find("module: message in onPinUpdate(5, 0): \"the file is not UTF-8 text: the numbered "
                               "text stays as it was\"\n"),
              std::string::npos)
        << lines.str();
}

TEST_F(LineNumbers, AFolderIsAFileThatCannotBeRead)
{
    // The regular-file check turns a folder away before a stream is opened, which on some
    // platforms would succeed.
    send(fileName, folder.string());
    send(firstNumber, 1);
    EXPECT_TRUE(pins.values(numberedText).empty());
}
} // namespace
