#pragma once

// A backend on GDI+, Windows' own 2D drawing: draws into a 32-bit image of its
// own (fully transparent at the start), antialiased, blending sRGB-encoded
// values as they are, as the drawing context's colours are defined. Text uses
// the system's sans-serif face. For module-host render and the tests on
// Windows, where Cairo is not at hand.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <mpsdk/render/DrawingBackend.h>

namespace mpsdk_render
{
class GdiPlusBackend final : public DrawingBackend
{
public:
    // An image of width x height pixels, each from 1 to 16384. Throws
    // std::runtime_error when GDI+ cannot make it.
    GdiPlusBackend(int32_t width, int32_t height);
    ~GdiPlusBackend() override;
    GdiPlusBackend(const GdiPlusBackend&) = delete;
    GdiPlusBackend& operator=(const GdiPlusBackend&) = delete;

    int32_t width() const { return imageWidth; }
    int32_t height() const { return imageHeight; }
    // The image drawn so far, row by row from the top, each pixel 0xAARRGGBB
    // with a straight (not premultiplied) alpha.
    std::vector<uint32_t> pixels();

    void setColour(const Colour& colour) override;
    void setLineWidth(float width) override;
    void drawShape(Shape shape, const RectF& rect, float radius, bool fill) override;
    void drawPath(const Path& path, bool fill) override;
    void drawText(std::string_view utf8, float size, const RectF& rect, int alignment) override;
    TextMetrics measureText(std::string_view utf8, float size) override;
    void pushClip(const RectF& rect) override;
    void pushTranslation(float dx, float dy) override;
    void pop() override;

private:
    struct Gdi;
    std::unique_ptr<Gdi> gdi;
    int32_t imageWidth;
    int32_t imageHeight;
    Colour colour;
    float lineWidth = 1;
};
} // namespace mpsdk_render
