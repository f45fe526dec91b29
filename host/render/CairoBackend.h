#pragma once

// A backend on Cairo: draws into an image of its own (32-bit ARGB, fully
// transparent at the start), antialiased, blending sRGB-encoded values as
// they are, as the drawing context's colours are defined. Text uses the
// system's "sans-serif" face through fontconfig.

#include <cstdint>
#include <string>

#include <mpsdk/render/DrawingBackend.h>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace mpsdk_render
{
class CairoBackend final : public DrawingBackend
{
public:
    // An image of width x height pixels, each from 1 to 16384. Throws
    // std::runtime_error when Cairo cannot make it.
    CairoBackend(int32_t width, int32_t height);
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    // Writes the image as PNG; throws std::runtime_error naming the file and
    // Cairo's reason when it cannot.
    void writePng(const std::string& path);

    // The image drawn so far, for a host that paints it on screen; owned by
    // the backend.
    cairo_surface_t* image();

    // The pixel at (x, y) as Cairo holds it: premultiplied 0xAARRGGBB.
    uint32_t pixel(int32_t x, int32_t y);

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
    // Fills or strokes the path Cairo holds with the current colour and
    // width; throws when Cairo has fallen into an error.
    void paintPath(bool fill);
    void useFont(float size);

    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    Colour colour;
    float lineWidth = 1;
};
} // namespace mpsdk_render
