// module-host show on a desktop: the workbench's window on a virtual X
// display of its own, looked at through its screenshots, clicked and typed
// at with xdotool, its module rebuilt under it.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DesktopSession.h"
#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
const std::string levelModule = LEVEL_MODULE;

ToolResult show(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"show"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ToolRun run{all};
    run.environment = {{"GSETTINGS_BACKEND", "memory"}};
    return run.run();
}

// The file replaced whole, as a linker replaces its output.
void replaceFile(const std::filesystem::path& target, const std::filesystem::path& source)
{
    const std::filesystem::path next = target.string() + ".new";
    std::filesystem::copy_file(source, next, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, target);
}

#define REQUIRE_XDOTOOL()                                                                                              \
    if (!haveXdotool())                                                                                                \
    GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh xdotool): no synthetic input"
} // namespace

// The window holds the object drawn as render draws it, at its top left, at
// the size asked for, beside the panel and above the trace.
TEST(Workbench, ScreenshotShowsTheObjectAsRenderDrawsIt)
{
    TemporaryFolder folder;
    const ToolResult shown = show({levelModule, "--class", "Orvik-Level", "--size", "48x160", "send", "0", "int", "70",
                                   "--screenshot", (folder / "window.png").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(std::regex_search(shown.out, std::regex("screenshot [^\n]*: [0-9]+x[0-9]+ pixels, [0-9]+ colours")))
        << shown.out;
    ToolRun render{{"render", levelModule, "--class", "Orvik-Level", "--size", "48x160", "send", "0", "int", "70", "-o",
                    (folder / "render.png").string()}};
    ASSERT_EQ(render.run().exitCode, 0);

    const Picture window = readPicture(folder / "window.png");
    const Picture drawn = readPicture(folder / "render.png");
    ASSERT_GT(window.width, 48 + 100) << "the panel beside the object";
    ASSERT_GT(window.height, 160 + 50) << "the trace below it";
    int compared = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            if ((drawn.at(x, y) >> 24) == 0xFF)
            {
                ++compared;
                ASSERT_TRUE(sameColour(window.at(x, y), drawn.at(x, y)))
                    << "at (" << x << ", " << y << "): " << std::hex << window.at(x, y) << " in the window, "
                    << drawn.at(x, y) << " drawn";
            }
    EXPECT_GT(compared, 48 * 160 / 2);
}

// A click and a drag of the real mouse reach the object as its pointer; the
// drag goes on outside the object's rectangle while it holds the capture.
TEST(Workbench, TheMouseMovesTheObjectsPinAndItsCaptureHolds)
{
    REQUIRE_XDOTOOL();
    TemporaryFolder folder;
    BackgroundShow shown(folder.path(), {"show", levelModule, "--class", "Orvik-Level", "--size", "48x160", "--pin",
                                         "0:int:level", "--trace"});
    ASSERT_TRUE(shown.waitForError("workbench: the window is open")) << shown.err();
    const std::string window = windowNamed("Orvik-Level");
    ASSERT_FALSE(window.empty());
    // 160 high, the track 152 from y 4: y 150 is level 4, y 60 level 63, and
    // y 10, far to the right of the object, level 96.
    xdotool({"mousemove", "--window", window, "20", "150", "mousedown", "1"});
    ASSERT_TRUE(shown.waitForError("pin 0 level int 4\n"));
    xdotool({"mousemove", "--window", window, "20", "60"});
    ASSERT_TRUE(shown.waitForError("pin 0 level int 63\n"));
    xdotool({"mousemove", "--window", window, "200", "10", "mouseup", "1"});
    ASSERT_TRUE(shown.waitForError("host: releaseCapture")) << shown.err();
    EXPECT_EQ(shown.close(), 0) << shown.err();
    EXPECT_EQ(shown.out(), "pin 0 pinLevel int 4\npin 0 pinLevel int 63\npin 0 pinLevel int 96\n");
}

// textfile's buttons open the desktop's real dialogs, answered by typing:
// what the module does with the answer, a cancel included.
struct DialogCase
{
    const char* name;
    std::vector<std::string> steps; // after the text sent to pin 0
    const char* dialogTitle;
    bool typesPath;                 // the path and Return, else Escape
    const char* printed;            // a line module-host prints at the end
    bool fileWritten;
};

void PrintTo(const DialogCase& dialog, std::ostream* out)
{
    *out << dialog.name;
}

class WorkbenchDialog : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(WorkbenchDialog, IsAnsweredAsAPersonAnswersIt)
{
    REQUIRE_XDOTOOL();
    const DialogCase& dialog = GetParam();
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "notes.txt";
    if (std::string(dialog.dialogTitle) == "Open File")
        writeFile(file, "read through a real dialog\n");
    std::vector<std::string> arguments{"show",     builtModulePath(), "--class", "Orvik-Text File", "--screenshot",
                                       (folder / "window.png").string(), "--trace"};
    arguments.insert(arguments.end(), dialog.steps.begin(), dialog.steps.end());
    BackgroundShow shown(folder.path(), arguments);
    const std::string window = windowNamed(std::string("^") + dialog.dialogTitle + "$");
    ASSERT_FALSE(window.empty()) << shown.err();
    // The dialog is mapped before its widgets take keys, and a slow build
    // may lose the first keys: typed again while the dialog stays open.
    for (int attempt = 0; attempt < 3 && !windowNamed(std::string("^") + dialog.dialogTitle + "$", 1).empty();
         ++attempt)
    {
        xdotool({"windowfocus", "--sync", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(700 * (attempt + 1)));
        if (dialog.typesPath)
        {
            // The location field (open) or the name field (save), emptied;
            // the path typed; Return once the field's completion has settled.
            xdotool({"key", std::string(dialog.dialogTitle) == "Open File" ? "ctrl+l" : "ctrl+a"});
            xdotool({"type", "--delay", "30", file.string()});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            xdotool({"key", "Return"});
        }
        else
            xdotool({"key", "Escape"});
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    EXPECT_EQ(shown.wait(), 0) << shown.err();
    EXPECT_NE(shown.out().find(dialog.printed), std::string::npos) << shown.out();
    if (std::string(dialog.dialogTitle) == "Save File")
    {
        EXPECT_EQ(std::filesystem::exists(file), dialog.fileWritten);
    }
    if (dialog.fileWritten)
    {
        EXPECT_EQ(readFile(file), "saved through a real dialog");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Textfile, WorkbenchDialog,
    ::testing::Values(
        DialogCase{"SaveTyped",
                   {"send", "0", "text", "saved through a real dialog", "send", "3", "bool", "true", "send", "3", "bool",
                    "false", "expect", "4", "bool", "false"},
                   "Save File", true, "pin 4 pinSaveDone bool true\npin 4 pinSaveDone bool false\n", true},
        DialogCase{"SaveCancelled",
                   {"send", "0", "text", "never saved", "send", "3", "bool", "true", "send", "3", "bool", "false"},
                   "Save File", false, "screenshot", false},
        DialogCase{"OpenTyped",
                   {"send", "2", "bool", "true", "send", "2", "bool", "false", "expect", "0", "text",
                    "read through a real dialog\n"},
                   "Open File", true, "pin 0 pinText text \"read through a real dialog\\n\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The command line answers dialogs too (--open, --save), in order, before any
// is shown on the desktop.
TEST(Workbench, DialogsAnsweredByTheCommandLineShowNoWindow)
{
    TemporaryFolder folder;
    writeFile(folder / "in.txt", "from the command line");
    const ToolResult shown =
        show({builtModulePath(), "--class", "Orvik-Text File", "--open", (folder / "in.txt").string(), "--save",
              (folder / "out.txt").string(), "send", "2", "bool", "true", "send", "2", "bool", "false", "expect", "0",
              "text", "from the command line", "send", "3", "bool", "true", "send", "3", "bool", "false", "expect",
              "4", "bool", "false", "--screenshot", (folder / "window.png").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(readFile(folder / "out.txt"), "from the command line");
}

// A step that fails ends the run with status 1 and says why, as drive does.
TEST(Workbench, AnExpectationNotMetFailsTheRun)
{
    const ToolResult shown =
        show({levelModule, "--class", "Orvik-Level", "send", "0", "int", "40", "pointer", "down", "20", "190",
              "pointer", "up", "20", "190", "expect", "0", "int", "50"});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_NE(shown.err.find("module-host: expect: pin 0: expected int 50, the module last sent int 3"),
              std::string::npos)
        << shown.err;
}

// --watch: a new build replaces the module under the open window; one that
// does not load leaves the running one and says why; the pins' values come
// back with the new build, which draws in its own colour.
TEST(Workbench, WatchReloadsEachNewBuildAndKeepsThePinValues)
{
    TemporaryFolder folder;
    const std::filesystem::path module = folder / "swatch.so";
    const std::filesystem::path shot = folder / "window.png";
    std::filesystem::copy_file(SWATCH_RED_MODULE, module);
    BackgroundShow shown(folder.path(), {"show", module.string(), "--class", "Test-Swatch", "--size", "120x80", "--pin",
                                         "0:int:bar", "--watch", "send", "0", "int", "30", "--screenshot",
                                         shot.string(), "--trace"});
    ASSERT_TRUE(shown.waitForError("host: screenshot", 1)) << shown.err();
    {
        const Picture first = readPicture(shot);
        EXPECT_TRUE(sameColour(first.at(10, 10), 0xFF000000u)) << "the bar, 30 wide";
        EXPECT_TRUE(sameColour(first.at(40, 10), 0xFFD02020u));
        EXPECT_TRUE(sameColour(first.at(100, 60), 0xFFD02020u));
    }

    writeFile(folder / "broken", "not a library");
    replaceFile(module, folder / "broken");
    ASSERT_TRUE(shown.waitForError("workbench: the new build was not loaded, the old one goes on running: ")) << shown.err();
    EXPECT_NE(shown.err().find("cannot load module"), std::string::npos) << shown.err();
    EXPECT_TRUE(shown.running());

    replaceFile(module, SWATCH_BLUE_MODULE);
    ASSERT_TRUE(shown.waitForError("workbench: reloaded ")) << shown.err();
    EXPECT_NE(shown.err().find("(build 2), 1 pin value sent again"), std::string::npos) << shown.err();
    ASSERT_TRUE(shown.waitForError("host: screenshot", 2)) << shown.err();
    {
        const Picture second = readPicture(shot);
        EXPECT_TRUE(sameColour(second.at(10, 10), 0xFF000000u)) << "the bar, still 30 wide";
        EXPECT_TRUE(sameColour(second.at(40, 10), 0xFF2040D0u)) << std::hex << second.at(40, 10) << "\n" << shown.err();
        EXPECT_TRUE(sameColour(second.at(100, 60), 0xFF2040D0u)) << std::hex << second.at(100, 60);
    }
    EXPECT_EQ(shown.close(), 0) << shown.err();
}

// A new build that appears while the module shows a dialog waits: the old
// one is not unloaded under its own call; it is loaded once the dialog is
// answered.
TEST(Workbench, ANewBuildWaitsWhileTheModulesDialogIsOpen)
{
    REQUIRE_XDOTOOL();
    TemporaryFolder folder;
    const std::filesystem::path module = folder / "textfile.so";
    std::filesystem::copy_file(builtModulePath(), module);
    BackgroundShow shown(folder.path(), {"show", module.string(), "--class", "Orvik-Text File", "--watch", "--trace",
                                         "send", "2", "bool", "true", "send", "2", "bool", "false"});
    const std::string dialog = windowNamed("^Open File$");
    ASSERT_FALSE(dialog.empty()) << shown.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    replaceFile(module, builtModulePath());
    // Four looks at the file go by while the dialog is open.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(shown.err().find("workbench: reloaded"), std::string::npos) << shown.err();
    for (int attempt = 0; attempt < 3 && !windowNamed("^Open File$", 1).empty(); ++attempt)
    {
        xdotool({"windowfocus", "--sync", dialog});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        xdotool({"key", "Escape"});
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ASSERT_TRUE(shown.waitForError("workbench: reloaded ")) << shown.err();
    const std::string err = shown.err();
    EXPECT_LT(err.find("host: open dialog released"), err.find("workbench: reloaded ")) << err;
    EXPECT_EQ(shown.close(), 0) << shown.err();
}

// Without a display the workbench says what it needs.
TEST(Workbench, WithoutADisplayShowSaysWhatItNeeds)
{
    ToolRun run{{"show", levelModule, "--class", "Orvik-Level"}};
    run.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    const ToolResult shown = run.run();
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_NE(shown.err.find("module-host: show: cannot open a window: no display"), std::string::npos) << shown.err;
}
} // namespace module_host_tests
