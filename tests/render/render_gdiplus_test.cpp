// module-host render on Windows, drawn with GDI+: the example's pictures hold
// what the references (drawn with Cairo) hold away from the edges of shapes,
// where the two renderers' antialiasing may differ, and a corner outside the
// rounded panel stays transparent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using std::max;
using std::min;
#include <mpsdk/platform/Win32Api.h>
#include <objidl.h>
#include <gdiplus.h>

#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, straight alpha

    // Pixels lie row by row from the top, so in a picture 48 wide, (3, 2) is element 2 * 48 + 3 =
    // 99. Nothing checks the range: callers must keep x and y inside the picture.
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Keeps GDI+ started for as long as the object lives; the token from startup is what shutdown
// needs.
class GdiPlus
{
public:
    GdiPlus()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiPlus() { Gdiplus::GdiplusShutdown(token); }

private:
    ULONG_PTR token = 0;
};

Picture readPicture(const std::filesystem::path& png)
{
    // Declared ahead of the bitmap so that it outlives it: GDI+ objects must be gone before
    // shutdown.
    GdiPlus running;
    Picture picture;
    {
        Gdiplus::Bitmap image(png.wstring().c_str());
        // A file that cannot be read gives a picture of size 0x0 without pixels.
        if (image.GetLastStatus() != Gdiplus::Ok)
            return picture;
        picture.width = static_cast<int>(image.GetWidth());
        picture.height = static_cast<int>(image.GetHeight());
        Gdiplus::Rect whole(0, 0, picture.width, picture.height);
        Gdiplus::BitmapData data;
        // A fresh Picture, because the size is already set in the other one and would promise
        // pixels that were never copied.
        if (image.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return Picture{};
        for (int y = 0; y < picture.height; ++y)
        {
            // Stride counts bytes and may include padding, so rows are stepped in bytes and only
            // width pixels are taken from each.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
            picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
        }
        image.UnlockBits(&data);
    }
    return picture;
}

// Compares alpha, red, green and blue separately, each allowed to differ by 3: 0x80 matches 0x83
// but not 0x84. The channels become int first, since an unsigned difference would wrap below zero.
bool close(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16, 24})
    {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > 3 || difference < -3)
            return false;
    }
    return true;
}

// Whether the pixel and its eight neighbours are one colour in the picture:
// the inside of a shape, not its edge.
bool inside(const Picture& picture, int x, int y)
{
    // Pixels on the border lack some neighbours; refusing them also keeps the reads below in
    // range.
    if (x < 1 || y < 1 || x + 1 >= picture.width || y + 1 >= picture.height)
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (picture.at(x + dx, y + dy) != picture.at(x, y))
                return false;
    return true;
}
} // namespace

TEST(RenderWithGdiPlus, TheExamplesPicturesMatchTheReferencesInsideTheirShapes)
{
    struct Case
    {
        const char* name;
        const char* size;
        const char* level;
    };
    const Case cases[] = {{"level-48x160-70", "48x160", "70"}, {"level-64x200-100", "64x200", "100"}};
    TemporaryFolder folder;
    for (const Case& c : cases)
    {
        const std::filesystem::path drawn = folder / (std::string(c.name) + ".png");
        ToolRun run{{"render", LEVEL_MODULE, "--class", "Orvik-Level", "--size", c.size, "send", "0", "int", c.level,
                     "-o", drawn.string()}};
        const ToolResult result = run.run();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Picture picture = readPicture(drawn);
        const Picture reference = readPicture(std::filesystem::path(RENDER_REFERENCES_DIR) / (std::string(c.name) + ".png"));
        // Equal sizes are required before the loop, which uses the reference's coordinates to
        // index both pictures.
        ASSERT_EQ(picture.width, reference.width) << c.name;
        ASSERT_EQ(picture.height, reference.height) << c.name;
        EXPECT_EQ(picture.at(0, 0) >> 24, 0u) << c.name << ": the corner outside the rounded panel";
        int compared = 0;
        // Only the reference decides which pixels count, so an edge drawn differently cannot
        // remove itself from the comparison.
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x)
                if (inside(reference, x, y))
                {
                    ++compared;
                    ASSERT_TRUE(close(picture.at(x, y), reference.at(x, y)))
                        << c.name << " at (" << x << ", " << y << "): " << std::hex << picture.at(x, y) << ", reference "
                        << reference.at(x, y);
                }
        // Guards against a loop that compared next to nothing: at 48x160, more than 3840 of the
        // 7680 pixels must have been checked.
        EXPECT_GT(compared, reference.width * reference.height / 2) << c.name;
    }
}
} // namespace module_host_tests
