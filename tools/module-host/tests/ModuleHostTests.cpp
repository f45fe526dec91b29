// module-host run as a user runs it: the built program against the built
// module library, each test one subprocess.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
namespace fs = std::filesystem;

// Non-ASCII from two- and three-byte sequences and one surrogate pair.
const std::string sampleText = "Grüße, «world» — 5 €\nПривет, мир 😀\n";

// Compares bytes, with regard to case and without Unicode normalization. An empty part is found in
// every text, so a check with one would prove nothing.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A run that ended on its own, not by a crash or a kill.
void expectCleanEnd(const ToolResult& result)
{
    // Both checks are EXPECT, so a failure is recorded and the calling test still goes on to look
    // at exit code and output, which often tell why the run went wrong.
    EXPECT_FALSE(result.hung) << "the program hung";
    EXPECT_EQ(result.signal, 0) << "the program crashed; stderr: " << result.err;
}

// A failure reported as one line naming the problem, with a non-zero exit.
void expectOneLineError(const ToolResult& result, const std::string& naming)
{
    expectCleanEnd(result);
    EXPECT_EQ(result.exitCode, 1);
    const auto lines = result.errLines();
    // ASSERT guards the lines[0] reads below. It leaves only this helper, not the test that called
    // it, so the caller carries on with its next statement after a failure here.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    // rfind with start position 0 can match at the very beginning or not at all, which makes it a
    // starts-with test: 0 when the prefix is there, npos otherwise.
    EXPECT_EQ(lines[0].rfind("module-host: ", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[0], naming)) << lines[0];
}

// Picks the trace lines of one pin from standard error, in the order they were printed. The space
// after the number belongs to the prefix: "pin 1 " does not match a line that starts with "pin 10
// ". Callers compare the whole vector, so a missing, extra or reordered line fails the test.
std::vector<std::string> traceLinesOfPin(const ToolResult& result, int pin)
{
    std::vector<std::string> found;
    for (const std::string& line : result.errLines())
        if (line.rfind("pin " + std::to_string(pin) + " ", 0) == 0)
            found.push_back(line);
    return found;
}

// GoogleTest builds a new fixture object for each test, so every test gets its own TemporaryFolder
// and files written by one test are not shared through it with another.
class ModuleHost : public ::testing::Test
{
protected:
    // An input of nullopt is not the same as "": with "" save writes an empty file, while nullopt
    // is what the tests use when nothing is to be fed in. The directory is the folder the program
    // runs in, so relative names among the arguments are resolved against it. The parameters are
    // taken by value and moved on into the ToolRun.
    ToolResult run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt,
                   fs::path directory = ".")
    {
        return ToolRun{std::move(arguments), std::move(input), std::move(directory)}.run();
    }

    TemporaryFolder folder;
    const std::string module = builtModulePath();
};

TEST_F(ModuleHost, HelpDescribesTheCommands)
{
    const ToolResult result = run({"--help"});
    expectCleanEnd(result);
    EXPECT_EQ(result.exitCode, 0);
    // Position 0 is required: the usage line has to open standard output, with no banner or
    // message ahead of it.
    EXPECT_EQ(result.out.rfind("Usage: module-host [OPTION]... COMMAND MODULE [FILE]\n", 0), 0u);
    for (const char* part : {"info MODULE", "open MODULE [FILE]", "load MODULE FILE", "save MODULE [FILE]",
                             "--text", "--resources", "--trace", "--class ID", "--subtype N", "--version"})
        EXPECT_TRUE(contains(result.out, part)) << part;
}

TEST_F(ModuleHost, WrongArgumentsGetTheUsageMessage)
{
    // Each row pairs a command line with the text expected after "module-host: ". No row creates
    // x.so, so these messages can appear only if the arguments are judged before the module is
    // looked for. The numeric rows probe the edges of the parser: 2147483648 is one more than the
    // largest 32-bit signed integer, " 2" has a leading space that strtol would skip, and "" has
    // no digits.
    const struct
    {
        std::vector<std::string> arguments;
        const char* naming;
    } cases[] = {
        {{}, "missing command"},
        {{"frobnicate", "x.so"}, "unknown command 'frobnicate'"},
        {{"info"}, "info: missing MODULE"},
        {{"load", "x.so"}, "load: missing FILE"},
        {{"info", "x.so", "extra"}, "info: unexpected argument 'extra'"},
        {{"open", "x.so", "a.txt", "b.txt"}, "open: unexpected argument 'b.txt'"},
        {{"--verbose", "info", "x.so"}, "unknown option '--verbose'"},
        {{"open", "x.so", "--text", "hi"}, "--text goes with save only"},
        {{"info", "x.so", "--resources"}, "option --resources needs a value"},
        {{"info", "x.so", "--class"}, "option --class needs a value"},
        {{"info", "x.so", "--class="}, "--class needs a class identifier"},
        {{"info", "x.so", "--class", "\xC3"}, "--class: the identifier is not UTF-8 text"},
        {{"--subtype", "two", "info", "x.so"}, "--subtype needs a 32-bit integer, not 'two'"},
        {{"--subtype=2147483648", "info", "x.so"}, "--subtype needs a 32-bit integer, not '2147483648'"},
        {{"--subtype", " 2", "info", "x.so"}, "--subtype needs a 32-bit integer, not ' 2'"},
        {{"--subtype", "", "info", "x.so"}, "--subtype needs a 32-bit integer, not ''"},
    };
    for (const auto& wrong : cases)
    {
        const ToolResult result = run(wrong.arguments);
        expectCleanEnd(result);
        // Wrong usage exits with 2, while failures met during the work exit with 1, as
        // expectOneLineError demands. A calling script can tell the two apart.
        EXPECT_EQ(result.exitCode, 2) << wrong.naming;
        const auto lines = result.errLines();
        // This ASSERT stands in the test body, so a wrong line count ends the whole test and the
        // remaining rows are not run.
        ASSERT_EQ(lines.size(), 3u) << result.err;
        // Compared as a whole line, not with contains, so anything added after the expected
        // wording fails as well.
        EXPECT_EQ(lines[0], std::string("module-host: ") + wrong.naming);
        EXPECT_EQ(lines[1], "Usage: module-host [OPTION]... COMMAND MODULE [FILE]");
        EXPECT_EQ(lines[2], "Try 'module-host --help' for more information.");
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(ModuleHost, VersionIsTheFrameworksVersion)
{
    const ToolResult result = run({"--version"});
    expectCleanEnd(result);
    EXPECT_EQ(result.exitCode, 0);
    // The std::string has to come first, so that + joins text from there on; two string literals
    // cannot be added.
    EXPECT_EQ(result.out, std::string("module-host ") + MPSDK_VERSION + "\n");
    EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST_F(ModuleHost, ClassAndSubtypeChooseWhatIsCreated)
{
    // The default spelled out works as the default does.
    const ToolResult chosen = run({"info", module, "--class", "Orvik-Text File", "--subtype", "2"});
    expectCleanEnd(chosen);
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_TRUE(contains(chosen.out, "\"Orvik-Text File\": can be created (sub-type 2)\n"));

    // A readable, valid text file, so that the load runs below have nothing to fail on but the
    // class or sub-type.
    writeFile(folder / "text.txt", sampleText);
    // An option left out keeps its default, and the expected messages show it: the first row still
    // names sub-type 2, the second still names "Orvik-Text File". The third checks the
    // --name=value form, that a non-ASCII identifier comes back unchanged, and that a negative
    // sub-type is accepted as a number.
    const struct
    {
        std::vector<std::string> options;
        const char* naming;
    } refused[] = {
        {{"--class", "Orvik-Nothing"}, "cannot create \"Orvik-Nothing\" (sub-type 2)"},
        {{"--subtype", "1"}, "cannot create \"Orvik-Text File\" (sub-type 1)"},
        {{"--class=Grüße", "--subtype=-7"}, "cannot create \"Grüße\" (sub-type -7)"},
    };
    for (const auto& wrong : refused)
    {
        SCOPED_TRACE(wrong.naming);
        std::vector<std::string> info{"info", module};
        // The options are put after the operands here, so these runs also rely on the program
        // accepting options at the end of the command line.
        info.insert(info.end(), wrong.options.begin(), wrong.options.end());
        const ToolResult result = run(info);
        expectOneLineError(result, wrong.naming);
        // info still says what it found before the refusal.
        EXPECT_TRUE(contains(result.out, "\": cannot be created\n")) << result.out;
        EXPECT_TRUE(contains(result.out, "interface version: 30800\n"));

        std::vector<std::string> load{"load", module, (folder / "text.txt").string()};
        load.insert(load.end(), wrong.options.begin(), wrong.options.end());
        expectOneLineError(run(load), wrong.naming);
    }
}

TEST_F(ModuleHost, InfoShowsVersionBuildCreationAndAnsweredIdentifiers)
{
    const ToolResult result = run({"info", module});
    expectCleanEnd(result);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "interface version: 30800\n"));
    EXPECT_TRUE(contains(result.out, "build:             MS Compiler V1929 (Release)\n"));
    EXPECT_TRUE(contains(result.out, "factory answers:   IMpUnknown IMpFactory IMpFactory2 IMpModuleDiagnostics "
                                     "IMpModuleDiagnostics2 IMpModuleDescription\n"));
    EXPECT_TRUE(contains(result.out, "\"Orvik-Text File\": can be created (sub-type 2)\n"));
    EXPECT_TRUE(contains(result.out, "{00000000-0000-C000-0000-000000000046} IMpUnknown\n"));
    // The newline after the name is part of the match. It tells IMpUserInterface2 from
    // IMpUserInterface2B here, and keeps both from being taken for plain IMpUserInterface in the
    // negative check below.
    EXPECT_TRUE(contains(result.out, "{9CD06775-F5C2-4321-812D-0958153294B8} IMpUserInterface2\n"));
    EXPECT_TRUE(contains(result.out, "{21B0EC11-6B66-4B72-928E-77E93A31A628} IMpUserInterface2B\n"));
    // A second-generation object answers no first-generation identifier.
    EXPECT_FALSE(contains(result.out, " IMpUserInterface\n"));
    EXPECT_FALSE(contains(result.out, "IMpLegacyInitialization"));
    // What the module tells of its own mistakes: nothing, it has none.
    EXPECT_TRUE(contains(result.out, "registration problems: none\ncontained failures:    none\n")) << result.out;
}

TEST_F(ModuleHost, BadLibrariesGetOneLineErrors)
{
    writeFile(folder / "notes.txt", "not a library");
    writeFile(folder / "text.txt", sampleText);
    const struct
    {
        std::string library;
        const char* naming;
    } cases[] = {
        {(folder / "missing.so").string(), "no such file"},
        {folder.path().string(), "it is a folder"},
        {(folder / "notes.txt").string(), "cannot load module"},
        {NO_ENTRY_LIBRARY, "is not a module library: it does not export MP_GetFactory"},
        {EMPTY_FACTORY_LIBRARY,
         "cannot create \"Orvik-Text File\" (sub-type 2): createInstance2 answered -2 (MpResultUnsupported)"},
    };
    for (const auto& bad : cases)
    {
        // expectOneLineError reports failures at its own lines, which are the same for all runs.
        // The two traces add the library and the command, so that a failure among the twenty
        // combinations can be placed.
        SCOPED_TRACE(bad.library);
        for (const char* command : {"info", "open", "load", "save"})
        {
            SCOPED_TRACE(command);
            std::vector<std::string> arguments{command, bad.library};
            // info takes no FILE. With one it would stop at "unexpected argument" and exit code 2,
            // and the library would not be put to the test.
            if (std::string(command) != "info")
                arguments.push_back((folder / "text.txt").string());
            // The input is there for save, which takes its text from standard input, so that a
            // lack of text cannot be what fails. The other commands get it too, and the expected
            // message stays the same.
            expectOneLineError(run(arguments, "text"), bad.naming);
        }
    }
}

TEST_F(ModuleHost, OpenPrintsTheChosenFilesText)
{
    writeFile(folder / "sample.txt", sampleText);
    const ToolResult result = run({"open", module, (folder / "sample.txt").string()});
    expectCleanEnd(result);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Equality rather than contains: the program may not add a final newline, a prompt or a byte
    // order mark to the text.
    EXPECT_EQ(result.out, sampleText);
    EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST_F(ModuleHost, OpenOfTheShippedExample)
{
    const std::string example = std::string(EXAMPLES_DIR) + "/hello.txt";
    const ToolResult result = run({"open", module, example});
    expectCleanEnd(result);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, readFile(example));
    // Two empty strings would also be equal, so without this line an empty example would let the
    // comparison above pass.
    EXPECT_FALSE(result.out.empty());
}

TEST_F(ModuleHost, LoadPrintsTheNamedFilesText)
{
    writeFile(folder / "sample.txt", sampleText);
    // By full path, and by a name relative to the current folder.
    for (const auto& [name, directory] : {std::pair{(folder / "sample.txt").string(), fs::path(".")},
                                          std::pair{std::string("sample.txt"), folder.path()}})
    {
        // nullopt is written out only because the directory parameter comes after it.
        const ToolResult result = run({"load", module, name}, std::nullopt, directory);
        expectCleanEnd(result);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, sampleText);
    }
}

TEST_F(ModuleHost, AnEmptyFilePrintsNothing)
{
    writeFile(folder / "empty.txt", "");
    for (const char* command : {"open", "load"})
    {
        const ToolResult result = run({command, module, (folder / "empty.txt").string()});
        expectCleanEnd(result);
        // An empty text is a valid result, so the exit code has to stay 0 even though there is
        // nothing to print.
        EXPECT_EQ(result.exitCode, 0) << command << ": " << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(ModuleHost, FilesThatCannotBeReadAreRefused)
{
    // The bytes FF and FE do not occur anywhere in UTF-8, so the file can be read but fails as
    // text.
    writeFile(folder / "binary.txt", std::string("ab\xFF\xFE", 4));
    for (const char* command : {"open", "load"})
    {
        SCOPED_TRACE(command);
        expectOneLineError(run({command, module, (folder / "absent.txt").string()}), "cannot read");
        expectOneLineError(run({command, module, folder.path().string()}), "it is a folder");
        // The module reads it but cannot take it as text.
        expectOneLineError(run({command, module, (folder / "binary.txt").string()}), "not UTF-8 text");
    }
}

TEST_F(ModuleHost, SaveWritesExactlyTheUtf8OfTheText)
{
    const auto target = folder / "saved.txt";
    writeFile(target, std::string(500, 'x')); // a longer file is replaced, not patched

    // Without --text, save takes the text from standard input. The 500 bytes already in the file
    // outnumber those of sampleText, so a write that did not cut the file would leave a tail of x
    // behind.
    const ToolResult fromInput = run({"save", module, target.string()}, sampleText);
    expectCleanEnd(fromInput);
    EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
    EXPECT_EQ(readFile(target), sampleText);

    const ToolResult fromOption = run({"save", module, target.string(), "--text", "Ünïcödé"});
    EXPECT_EQ(fromOption.exitCode, 0) << fromOption.err;
    EXPECT_EQ(readFile(target), "Ünïcödé");

    // An empty input is still a text, of length zero: save has to empty the file, not keep the
    // earlier content or treat the run as cancelled.
    const ToolResult empty = run({"save", module, target.string()}, "");
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(readFile(target), "");
}

TEST_F(ModuleHost, SaveThatWritesNothingSaysSo)
{
    // The parent folder is left uncreated on purpose, which makes the write fail although text and
    // arguments are in order.
    const auto target = folder / "no-such-folder" / "saved.txt";
    expectOneLineError(run({"save", module, target.string()}, sampleText), "was not written");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ModuleHost, SaveRefusesInputThatIsNotUtf8)
{
    const auto target = folder / "saved.txt";
    // The last three rows have well-placed lead and continuation bytes and fail only on the value
    // they decode to: C0 80 gives U+0000 in two bytes where one is enough, ED A0 80 gives U+D800,
    // and F4 90 80 80 gives U+110000, one past the limit. No row holds a zero byte, so each can
    // also be passed as a command-line argument.
    const std::string bad[] = {
        "\xFF",                 // no lead byte
        "ok \xC3\x41",          // a lead byte without continuation
        "\xE2\x82",             // cut short at the end
        "\xC0\x80",             // overlong
        "\xED\xA0\x80",         // a surrogate
        "\xF4\x90\x80\x80",     // above U+10FFFF
    };
    for (const std::string& input : bad)
    {
        expectOneLineError(run({"save", module, target.string()}, input), "standard input is not UTF-8 text");
        expectOneLineError(run({"save", module, target.string(), "--text", input}), "--text value is not UTF-8");
        // Checked on every round, so bad input that still created the file is caught with the row
        // that caused it. The target must not exist before the loop.
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(ModuleHost, TraceShowsEveryValueTheModuleSends)
{
    writeFile(folder / "sample.txt", sampleText);
    const ToolResult opened = run({"--trace", "open", module, (folder / "sample.txt").string()});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_EQ(traceLinesOfPin(opened, 1),
              std::vector<std::string>{"pin 1 fileName text \"" + (folder / "sample.txt").string() + "\""});
    // The trace prints a newline inside a value as a backslash and an n, hence the doubled
    // backslash in the literal. That keeps a two-line text on one trace line, which
    // traceLinesOfPin depends on.
    EXPECT_EQ(traceLinesOfPin(opened, 0),
              std::vector<std::string>{"pin 0 text text \"Grüße, «world» — 5 €\\nПривет, мир 😀\\n\""});
    EXPECT_EQ(opened.out, sampleText); // the trace does not disturb the output

    const ToolResult saved = run({"--trace", "save", module, (folder / "copy.txt").string()}, "edited\n");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    // saveDone is a pulse: true, then back to false. The vector comparison fixes both the order
    // and the count.
    EXPECT_EQ(traceLinesOfPin(saved, 4),
              (std::vector<std::string>{"pin 4 saveDone bool true", "pin 4 saveDone bool false"}));

    // The module gives back every dialog it was handed.
    for (const ToolResult* result : {&opened, &saved})
    {
        EXPECT_TRUE(contains(result->err, "dialog released, 0 references left")) << result->err;
        EXPECT_FALSE(contains(result->err, "leak")) << result->err;
        EXPECT_FALSE(contains(result->err, "fault")) << result->err;
    }
}

TEST_F(ModuleHost, ShortNameOfAResourceIsStoredWhenItResolvesToTheChosenPath)
{
    fs::create_directory(folder / "resources");
    fs::create_directory(folder / "elsewhere");
    writeFile(folder / "resources" / "notes.txt", sampleText);
    // The full path serves twice: as the answer expected from the host for the short name, and
    // below as the FILE argument.
    const std::string chosen = (folder / "resources" / "notes.txt").string();

    // Run from the resource folder, so the module also finds the short name.
    const ToolResult resolved =
        run({"--trace", "--resources", ".", "open", module, "notes.txt"}, std::nullopt, folder / "resources");
    ASSERT_EQ(resolved.exitCode, 0) << resolved.err;
    EXPECT_TRUE(contains(resolved.err, "host: resolveResourcePath(\"notes.txt\", \"Text\") -> \"" + chosen + "\""));
    // The host resolved "notes.txt" to the chosen path, so the module sends the short name on pin
    // 1 and not the full one.
    EXPECT_EQ(traceLinesOfPin(resolved, 1), std::vector<std::string>{"pin 1 fileName text \"notes.txt\""});
    EXPECT_EQ(resolved.out, sampleText);

    // No resource of that name, or no resource folder: the full path stays.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--resources=" + (folder / "elsewhere").string()}, std::vector<std::string>{}})
    {
        std::vector<std::string> arguments = options;
        // The resource options stay in front of the command. The second option set is empty, so
        // that run starts directly with --trace.
        arguments.insert(arguments.end(), {"--trace", "open", module, chosen});
        const ToolResult full = run(arguments);
        ASSERT_EQ(full.exitCode, 0) << full.err;
        EXPECT_TRUE(contains(full.err, "host: resolveResourcePath(\"notes.txt\", \"Text\") -> nothing"));
        // elsewhere exists but holds no notes.txt, and the other run names no folder at all. Both
        // lead to the same answer, "nothing", and so to the full path on pin 1.
        EXPECT_EQ(traceLinesOfPin(full, 1), std::vector<std::string>{"pin 1 fileName text \"" + chosen + "\""});
        EXPECT_EQ(full.out, sampleText);
    }
}

TEST_F(ModuleHost, WithoutFileAndWithoutTerminalTheDialogIsCancelled)
{
    expectOneLineError(run({"open", module}), "open dialog cancelled: no FILE given and no terminal to ask at");
    // --text supplies the text, so the missing file name is the one thing left to ask for.
    expectOneLineError(run({"save", module, "--text", "hi"}), "save dialog cancelled");
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(ModuleHost, WithoutFileATerminalUserIsAskedForThePath)
{
    writeFile(folder / "sample.txt", sampleText);
    const ToolResult result =
        ToolRun{{"open", module}, std::nullopt, folder.path()}.runAtTerminal("sample.txt");
    expectCleanEnd(result);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // At the terminal the prompt and the text arrive in the same output, so this test looks for
    // parts of it instead of comparing the whole.
    EXPECT_TRUE(contains(result.out, "Open file (empty to cancel): ")) << result.out;
    EXPECT_TRUE(contains(result.out, "Привет, мир 😀")) << result.out;

    // An empty answer is the way to cancel that the prompt offers. The run ends normally with exit
    // code 1, and its message differs from the one given when there is no terminal.
    const ToolResult cancelled = ToolRun{{"open", module}, std::nullopt, folder.path()}.runAtTerminal("");
    expectCleanEnd(cancelled);
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_TRUE(contains(cancelled.out, "open dialog cancelled: no file chosen")) << cancelled.out;
}
} // namespace
} // namespace module_host_tests
