// module-host drive run as a user runs it: any module's pins by index, with
// the example module and a small word-count module (text in on pin 0, int
// count out on pin 1, bool reset on pin 2).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
// Each test starts the tool as a separate run with a command line of steps and judges it by exit
// status, standard output and standard error. Steps run in order: send gives a pin a value,
// pointer presses or releases, expect compares the value the module last sent, and print writes
// that value to standard output. Traces and failure messages are looked for on standard error, so
// they never mix with printed values. The tests keep three exit statuses apart: 0 for a run that
// did its steps, 1 for a step that failed, 2 for wrong arguments or a wrong script line.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class Drive : public ::testing::Test
{
protected:
    // Puts the module and class in front of the caller's steps, runs the tool and checks only that
    // it neither hung nor died by a signal. The exit status is left to the caller, since many
    // tests want a failure. The checks are EXPECT, as gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    ToolResult drive(const std::string& module, const char* classId, std::vector<std::string> rest)
    {
        std::vector<std::string> arguments{"drive", module, "--class", classId};
        arguments.insert(arguments.end(), rest.begin(), rest.end());
        ToolResult result = ToolRun{std::move(arguments)}.run();
        EXPECT_FALSE(result.hung);
        EXPECT_EQ(result.signal, 0) << result.err;
        return result;
    }
    ToolResult wordCount(std::vector<std::string> rest) { return drive(WORD_COUNT_MODULE, "Validate-Mistakes", rest); }

    // gtest builds a new fixture for each test, so files of the same name in two tests cannot
    // meet.
    TemporaryFolder folder;
};

TEST_F(Drive, CountsWordsAndChecksTheIntOutputByPinIndex)
{
    // The print stands before the reset, so standard output keeps 3 although the count is 0 at the
    // end. The reset is a pulse, true then false. The --pin option comes after the steps and must
    // still be accepted.
    const ToolResult result = wordCount({"send", "0", "text", "three small words", "expect", "1", "int", "3",
                                         "print", "1", "send", "2", "bool", "true", "send", "2", "bool", "false",
                                         "expect", "1", "int", "0", "--pin", "1:int:count"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "pin 1 int 3\n");
}

TEST_F(Drive, AnExpectationNotMetFailsNamingPinExpectedAndSent)
{
    const ToolResult result = wordCount({"send", "0", "text", "two words", "expect", "1", "int", "5",
                                         "print", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "") << "the steps after a failed expectation do not run";
    EXPECT_TRUE(contains(result.err, "expect: pin 1: expected int 5, the module last sent int 2")) << result.err;

    // With no text sent the module has sent no count. An int 0 must not match that: "nothing" is a
    // state of its own, not a default value.
    const ToolResult silent = wordCount({"expect", "1", "int", "0"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_TRUE(contains(silent.err, "expect: pin 1: expected int 0, the module last sent nothing")) << silent.err;
}

TEST_F(Drive, TraceShowsValuesByIndexWithTheKindDeclaredOrSent)
{
    // Nothing declared: pin 1 is shown by the kind the module describes,
    // never under textfile's names.
    const ToolResult described = wordCount({"--trace", "send", "0", "text", "a b c d"});
    EXPECT_EQ(described.exitCode, 0) << described.err;
    // The text has four words, and pinCount is the name from the module's own description, as no
    // --pin is given.
    EXPECT_TRUE(contains(described.err, "pin 1 pinCount int 4")) << described.err;
    EXPECT_FALSE(contains(described.err, "fileName")) << described.err;

    // A module that describes nothing: a value on a pin of no known kind is
    // shown as its bytes.
    const ToolResult bytes = drive(HAND_MADE_MODULE, "Validate-Fixture",
                                   {"--trace", "--open", "ab", "send", "1", "bool", "true", "send", "1", "bool", "false"});
    EXPECT_EQ(bytes.exitCode, 0) << bytes.err;
    EXPECT_TRUE(contains(bytes.err, "pin 0 ")) << bytes.err;
    EXPECT_TRUE(contains(bytes.err, " bytes ")) << bytes.err;
    // No text was sent to pin 0 in this run, so the tool has no ground to call its value text. The
    // run further down adds just that send and expects the opposite.
    EXPECT_FALSE(contains(bytes.err, "pin 0 text")) << bytes.err;

    const ToolResult declared = wordCount({"--trace", "--pin", "1:int:count", "send", "0", "text", "a b"});
    // A name given with --pin takes the place of the described one: the same pin was pinCount
    // above and is count here.
    EXPECT_TRUE(contains(declared.err, "pin 1 count int 2")) << declared.err;

    // Where the module describes nothing, the kind the host last sent to a
    // pin names the module's values on it.
    const ToolResult sent = drive(HAND_MADE_MODULE, "Validate-Fixture",
                                  {"--trace", "--open", "ab", "send", "0", "text", "x", "send", "1", "bool", "true",
                                   "send", "1", "bool", "false"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_TRUE(contains(sent.err, "pin 0 text \"")) << sent.err;
}

TEST_F(Drive, StepsComeFromAScriptFileToo)
{
    // The script mixes a comment, a blank line and one CRLF line ending; a carriage return left on
    // "4" would spoil that value. The text runs unquoted to the end of its line and counts as 4
    // words, then the pulse on pin 2 brings the printed count to 0.
    writeFile(folder / "steps.txt", "# count, then reset\n"
                                    "send 0 text  four words in here\n"
                                    "\n"
                                    "expect 1 int 4\r\n"
                                    "send 2 bool true\n"
                                    "send 2 bool false\n"
                                    "print 1\n");
    const ToolResult result = wordCount({"--pin", "1:int", "--script", (folder / "steps.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "pin 1 int 0\n");

    writeFile(folder / "bad.txt", "send 0 text fine\nexpect 1 number 3\n");
    const ToolResult bad = wordCount({"--script", (folder / "bad.txt").string()});
    // A mistake in a script counts as wrong arguments, hence 2 and not the 1 of an expectation not
    // met.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(contains(bad.err, "bad.txt, line 2: expect: the kind is int, bool or text, not 'number'")) << bad.err;
}

TEST_F(Drive, TheExampleModuleNumbersTheLinesOfItsFile)
{
    writeFile(folder / "poem.txt", "one\ntwo\n");
    // Pin 1 takes the path and pin 5 the first number: two lines counted from 10 give 10 and 11,
    // and the final line feed starts no third line.
    const ToolResult result = drive(EXAMPLE_MODULE, "Orvik-Line Numbers",
                                    {"send", "1", "text", (folder / "poem.txt").string(), "send", "5", "int", "10",
                                     "expect", "0", "text", "10: one\n11: two\n", "--pin", "0:text", "print", "0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // expect compares real line feeds, while print writes them as \n inside quotes, so a value
    // stays on one output line.
    EXPECT_EQ(result.out, "pin 0 text \"10: one\\n11: two\\n\"\n");
}

TEST_F(Drive, TextFileDialogsAreAnsweredAsTold)
{
    writeFile(folder / "in.txt", "from the open dialog");
    const ToolResult opened = drive(BUILT_MODULE, "Orvik-Text File",
                                    {"--open", (folder / "in.txt").string(), "send", "2", "bool", "true", "send",
                                     "2", "bool", "false", "expect", "0", "text", "from the open dialog"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;

    // The text must be on pin 0 before the pulse on pin 3 asks for the save. Pin 4 must have sent
    // something to match false, as a silent pin matches no value; the file's content shows that
    // the save took place.
    const ToolResult saved = drive(BUILT_MODULE, "Orvik-Text File",
                                   {"--save", (folder / "out.txt").string(), "send", "0", "text", "kept",
                                    "send", "3", "bool", "true", "send", "3", "bool", "false", "expect", "4", "bool",
                                    "false"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(readFile(folder / "out.txt"), "kept");

    // No answer: the dialog is cancelled and nothing reaches the text pin.
    const ToolResult cancelled = drive(BUILT_MODULE, "Orvik-Text File",
                                       {"--trace", "send", "2", "bool", "true", "send", "2", "bool", "false",
                                        "print", "0"});
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
    // A cancelled dialog is no failure: the run ends with 0, and print tells a silent pin from an
    // empty text.
    EXPECT_EQ(cancelled.out, "pin 0 nothing sent\n");
}

// A first-generation drawing object is driven like any other: the level
// example placed at --size, its pin by value and by the pointer.
TEST_F(Drive, DrivesACompositedDrawingObjectByPinAndPointer)
{
    const ToolResult sent = drive(LEVEL_MODULE, "Orvik-Level", {"send", "0", "int", "30", "print", "0"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.out, "pin 0 nothing sent\n") << "a value the host sent is not sent back";

    // Pressed and released at 84 of 160 pixels: level 47, as render finds it.
    const ToolResult pressed = drive(LEVEL_MODULE, "Orvik-Level",
                                     {"--size", "48x160", "pointer", "down", "20", "84", "pointer", "up", "20", "84",
                                      "expect", "0", "int", "47", "--trace"});
    EXPECT_EQ(pressed.exitCode, 0) << pressed.err;
    // Each line is searched for by itself, so their order is not checked. The 48x160 given with
    // --size must come back in setBounds.
    for (const char* line : {"call: IMpLegacyInitialization.attachHost(host) -> 0 (MpResultOk)",
                             "call: setBounds(0, 0, 48x160) -> 0 (MpResultOk)",
                             "call: onPointerDown(1, 20, 84) -> 0 (MpResultOk)", "host: setCapture",
                             "host: releaseCapture"})
        EXPECT_TRUE(contains(pressed.err, line)) << line << "\n" << pressed.err;
    EXPECT_FALSE(contains(pressed.err, "contained a failure")) << pressed.err;

    // The pointer reaches drawing objects only.
    const ToolResult plain = wordCount({"pointer", "down", "1", "1"});
    // The command line is well formed, so this is a failed step with 1, not a usage error with 2.
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(contains(plain.err, "the object takes no pointer")) << plain.err;
}

// An exception the module's own code raised is contained by the framework;
// drive says what it said, with and without --trace.
TEST_F(Drive, AContainedExceptionIsToldWithItsText)
{
    for (const bool traced : {false, true})
    {
        // "odd" has three characters, an odd length, which this module answers with an exception.
        std::vector<std::string> steps{"send", "0", "text", "odd"};
        if (traced)
            steps.push_back("--trace");
        const ToolResult result = drive(THROWING_MODULE, "Validate-Mistakes", steps);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(contains(result.err, "onPinUpdate answered -1 (MpResultFail); the module says: \"odd text length"))
            << result.err;
        if (traced)
        {
            EXPECT_TRUE(contains(result.err, "module: contained a failure in onPinUpdate(0, 0): \"odd text length"))
                << result.err;
        }
    }
    // Four characters raise nothing, and "even" is one word, so the count is 1. This shows that
    // the failures above come from the text's length and not from the module as such.
    const ToolResult even = drive(THROWING_MODULE, "Validate-Mistakes", {"send", "0", "text", "even", "expect", "1",
                                                                          "int", "1"});
    EXPECT_EQ(even.exitCode, 0) << even.err;
}

TEST_F(Drive, WrongArgumentsGetTheUsageMessage)
{
    const struct
    {
        std::vector<std::string> arguments;
        // The part of the message that must name the mistake; it also labels a wrong exit status.
        const char* naming;
    } cases[] = {
        {{"drive"}, "drive: missing MODULE"},
        {{"drive", "x.so"}, "drive: missing --class"},
        {{"drive", "x.so", "--class", "C", "send", "0", "int"}, "send: missing VALUE"},
        {{"drive", "x.so", "--class", "C", "send", "0", "float", "1"}, "the kind is int, bool or text"},
        {{"drive", "x.so", "--class", "C", "expect", "x", "int", "1"}, "expect: PIN needs a pin index"},
        {{"drive", "x.so", "--class", "C", "pointer", "down", "1"}, "pointer: missing Y"},
        {{"drive", "x.so", "--class", "C", "--size", "0x10"}, "--size needs WxH"},
        {{"drive", "x.so", "--class", "C", "--pin", "1:float"}, "--pin needs N:KIND"},
        {{"drive", "x.so", "--class", "C", "--frob"}, "drive: unknown option '--frob'"},
    };
    for (const auto& wrong : cases)
    {
        // Run directly, because the fixture's drive() would add the MODULE and --class that the
        // first cases leave out. The test makes no x.so, so the arguments have to be judged before
        // the module is loaded.
        const ToolResult result = ToolRun{wrong.arguments}.run();
        EXPECT_EQ(result.exitCode, 2) << wrong.naming;
        EXPECT_TRUE(contains(result.err, wrong.naming)) << result.err;
        EXPECT_TRUE(contains(result.err, "Usage: module-host drive MODULE --class ID")) << result.err;
    }
}
} // namespace
} // namespace module_host_tests
