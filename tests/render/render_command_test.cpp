// module-host render with the example module Orvik-Level, as a user runs it:
// pictures that match the references, that change with the pin, and a drag
// that sets the level under the pointer.
//
// When the drawing changes on purpose, regenerate the references with
//   MPSDK_UPDATE_RENDER_REFERENCES=1 build/linux/bin/render_tests --gtest_filter='RenderCommand.*'

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/module-host/rendering/PngFile.h"
#include "../../tools/module-host/tests/ToolRun.h"

using module_host_tests::TemporaryFolder;
using module_host_tests::ToolResult;
using module_host_tests::ToolRun;

namespace
{
// The folder comes from the build as a macro; it is read for comparison and written to when
// references are updated.
const std::filesystem::path references = RENDER_REFERENCES_DIR;

// A PNG file's pixels as Cairo reads them (premultiplied ARGB).
struct Picture
{
    int width = 0;
    int height = 0;
    // Row by row from the top with no padding, so the pixel at x, y is at index y * width + x.
    std::vector<uint32_t> pixels;

    // A file that cannot be read gives a picture of width 0 with no pixels, not an exception.
    static Picture read(const std::filesystem::path& path)
    {
        Picture picture;
        // Cairo returns a surface object even when reading fails, so the status tells success from
        // failure and the surface is destroyed either way.
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
            cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return picture;
        picture.width = cairo_image_surface_get_width(surface.get());
        picture.height = cairo_image_surface_get_height(surface.get());
        // Rows may be padded in memory, so each one is found by the stride rather than by width *
        // 4.
        const int stride = cairo_image_surface_get_stride(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
        return picture;
    }
};

// The pixels whose channels differ from the other picture's by more than
// tolerance; every pixel when the sizes differ.
size_t differingPixels(const Picture& a, const Picture& b, int tolerance)
{
    // One more than the larger pixel count can never be mistaken for a match: 48x160 against 32x64
    // gives 7681.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.pixels.size(), b.pixels.size()) + 1;
    size_t differing = 0;
    // Compares the four 8-bit channels in turn and leaves at the first that differs too much, so a
    // pixel counts once. With tolerance 3, a difference of 3 passes and 4 counts.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int left = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
            const int right = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            if (std::abs(left - right) > tolerance)
            {
                ++differing;
                break;
            }
        }
    return differing;
}

// Runs the tool with the steps placed between the size and the output option. The default height
// of 160 is the one the drag test passes to levelAt.
ToolResult render(const std::vector<std::string>& steps, const std::filesystem::path& output,
                  const std::string& size = "48x160")
{
    ToolRun run;
    run.arguments = {"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", size};
    run.arguments.insert(run.arguments.end(), steps.begin(), steps.end());
    run.arguments.insert(run.arguments.end(), {"-o", output.string()});
    return run.run();
}

// The level the example sets for a point at height y of a control h high:
// the track runs from 4 pixels below the top to 4 above the bottom.
int levelAt(double y, double h)
{
    // For y 84 and h 160 this is 72 / 152 * 100 = 47.4, rounded to 47. A point above the track,
    // such as y 2, gives 101.3 and is clamped to 100. The height must not be 8, which would divide
    // by zero.
    return static_cast<int>(std::clamp(std::round((h - 4 - y) / (h - 8) * 100), 0.0, 100.0));
}
} // namespace

TEST(RenderCommand, PicturesMatchTheReferences)
{
    struct Case
    {
        const char* name;
        const char* size;
        const char* level;
    };
    // Each name is also the file name of its reference, so a new row needs a reference picture,
    // made by an updating run. The levels include both ends of the range.
    const Case cases[] = {
        {"level-48x160-70", "48x160", "70"},
        {"level-32x64-0", "32x64", "0"},
        {"level-64x200-100", "64x200", "100"},
    };
    // Only the presence of the variable counts; setting it to 0 also turns updating on.
    const bool update = std::getenv("MPSDK_UPDATE_RENDER_REFERENCES") != nullptr;
    TemporaryFolder folder;
    for (const Case& c : cases)
    {
        const auto rendered = folder / (std::string(c.name) + ".png");
        const ToolResult result = render({"send", "0", "int", c.level}, rendered, c.size);
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        EXPECT_EQ(result.err, "") << c.name;
        const auto reference = references / (std::string(c.name) + ".png");
        // Copied before the comparison, so an updating run compares each picture with its own
        // copy. Without the overwrite option, copy_file would fail on a reference that already
        // exists.
        if (update)
            std::filesystem::copy_file(rendered, reference, std::filesystem::copy_options::overwrite_existing);
        const Picture expected = Picture::read(reference);
        // Two unreadable pictures would compare as equal, so a missing reference has to stop the
        // test here.
        ASSERT_GT(expected.width, 0) << "no reference picture " << reference;
        // Antialiasing may move by a step or two between Cairo versions.
        EXPECT_EQ(differingPixels(Picture::read(rendered), expected, 3), 0u) << c.name;
    }
}

// If the sent level did not reach the drawing, both pictures would be the same and the count 0.
TEST(RenderCommand, TwoLevelsGiveDifferentPictures)
{
    TemporaryFolder folder;
    ASSERT_EQ(render({"send", "0", "int", "30"}, folder / "30.png").exitCode, 0);
    ASSERT_EQ(render({"send", "0", "int", "80"}, folder / "80.png").exitCode, 0);
    const Picture low = Picture::read(folder / "30.png");
    // From 30 to 80 the edge moves 76 rows, about 3040 pixels at 40 wide; the limit of 2400 leaves
    // room for edges and rounding.
    const Picture high = Picture::read(folder / "80.png");
    // Half of the track (152 pixels of 160) changes colour across 40 wide.
    EXPECT_GT(differingPixels(low, high, 3), 40u * 60u);
}

TEST(RenderCommand, ADragSetsAndSendsTheLevelUnderThePointer)
{
    TemporaryFolder folder;
    const ToolResult dragged = render({"pointer", "down", "20", "150", "pointer", "move", "20", "10", "pointer",
                                       "move", "30", "120", "pointer", "up", "25", "84"},
                                      folder / "dragged.png");
    ASSERT_EQ(dragged.exitCode, 0) << dragged.err;
    // Each value by the name and kind the module describes for its pin.
    const std::string expected = "pin 0 pinLevel int " + std::to_string(levelAt(150, 160)) +
                                 "\npin 0 pinLevel int " + std::to_string(levelAt(10, 160)) +
                                 "\npin 0 pinLevel int " + std::to_string(levelAt(120, 160)) +
                                 "\npin 0 pinLevel int " + std::to_string(levelAt(84, 160)) + "\n";
    EXPECT_EQ(dragged.out, expected);
    EXPECT_EQ(levelAt(84, 160), 47);

    // The picture after the drag is the picture of that level sent on the pin.
    ASSERT_EQ(render({"send", "0", "int", "47"}, folder / "sent.png").exitCode, 0);
    EXPECT_EQ(differingPixels(Picture::read(folder / "dragged.png"), Picture::read(folder / "sent.png"), 0), 0u);

    // Pointer moves without a press change nothing; a press outside the control is not taken.
    const ToolResult hover =
        render({"pointer", "move", "20", "20", "pointer", "down", "-5", "20", "pointer", "up", "-5", "20"},
               folder / "hover.png");
    EXPECT_EQ(hover.exitCode, 0) << hover.err;
    EXPECT_EQ(hover.out, "");
}

// render takes drive's steps too: a script, update, print and expect.
TEST(RenderCommand, TakesTheDriveStepsAndAScript)
{
    TemporaryFolder folder;
    const auto script = folder / "drag.steps";
    std::ofstream(script) << "# a press and release at level 47\npointer down 20 84\n\npointer up 20 84\n";

    const ToolResult met = render({"--script", script.string(), "update", "0", "print", "0", "expect", "0", "int",
                                   "47", "print", "1"},
                                  folder / "met.png");
    ASSERT_EQ(met.exitCode, 0) << met.err;
    EXPECT_EQ(met.out, "pin 0 int 47\npin 1 nothing sent\npin 0 pinLevel int 47\n")
        << "print as the steps run (by the kind the module describes), then every value sent";
    EXPECT_TRUE(std::filesystem::exists(folder / "met.png"));

    const ToolResult unmet = render({"--script", script.string(), "expect", "0", "int", "31"}, folder / "unmet.png");
    EXPECT_EQ(unmet.exitCode, 1);
    EXPECT_NE(unmet.err.find("expect: pin 0: expected int 31, the module last sent int 47"), std::string::npos)
        << unmet.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "unmet.png")) << "no picture after an expectation not met";
}

TEST(RenderCommand, WrongUseIsReportedNotRendered)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    TemporaryFolder folder;
    const std::string out = (folder / "x.png").string();
    const std::vector<Case> cases = {
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "0x10", "-o", out}, 2, "--size needs WxH"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10"}, 2, "missing -o"},
        {{"render", LEVEL_MODULE, "--size", "10x10", "-o", out}, 2, "missing --class"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10", "send", "0", "float", "1", "-o", out},
         2, "the kind is int, bool or text"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10", "pointer", "down", "1", "-o", out},
         2, "pointer: Y needs a number"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10", "wiggle", "-o", out}, 2,
         "unknown step 'wiggle'"},
        {{"render", BUILT_MODULE, "--class", "Orvik-Text File", "--size", "10x10", "-o", out}, 1,
         "is no composited drawing object"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10", "-o", "/no/such/folder/x.png"}, 1,
         "cannot write '/no/such/folder/x.png'"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10", "--watch", "-o", out}, 2,
         "unknown option '--watch'"},
        {{"show", LEVEL_MODULE, "--screenshot", out}, 2, "show: missing --class"},
        {{"show", LEVEL_MODULE, "--class", "Orvik-Level", "expect", "0", "int"}, 2, "expect: missing VALUE"},
        {{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", "10x10", "--script",
          (folder / "absent.steps").string(), "-o", out},
         1, "cannot read the script"},
    };
    for (const Case& c : cases)
    {
        ToolRun run;
        run.arguments = c.arguments;
        const ToolResult result = run.run();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(RenderCommand, ScreenshotsAreWrittenAsPngThatReadsBack)
{
    // The writer show uses for screenshots, read back by Cairo: a picture
    // larger than one stored block, every pixel where it was put.
    TemporaryFolder folder;
    // At three bytes a pixel this is 108000 bytes, above the 65535 a stored deflate block can
    // hold, so the data must span blocks.
    const int width = 300;
    const int height = 120;
    std::vector<uint32_t> pixels;
    // Red, green and blue each follow x and y differently, so shifted rows or swapped channels
    // show up. Values past 255 spill into higher bits and the mask drops what passes bit 23,
    // leaving the top byte zero.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>((x * 7) << 16 | (y * 3) << 8 | ((x + y) & 0xFF)) & 0xFFFFFFu);
    module_host::writeRgbPng((folder / "shot.png").string(), width, height, pixels);
    const Picture read = Picture::read(folder / "shot.png");
    // The sizes must match first, because the loop below indexes the picture read back by the
    // written pixel count.
    ASSERT_EQ(read.width, width);
    ASSERT_EQ(read.height, height);
    // The written pixels have a zero top byte, while Cairo gives opaque pixels FF there, so it is
    // added before comparing. At full alpha, premultiplying leaves the colours unchanged.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(read.pixels[i], 0xFF000000u | pixels[i]) << i;
}
