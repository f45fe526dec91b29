/*
 * Carries out drawing operations on an image surface that lives as long as the object. Shapes and
 * paths are laid down as Cairo's current path and then filled or stroked by paintPath; text is
 * measured, placed and shown inside its box. Colour and line width are kept in members and given
 * to Cairo at each painting, so undoing a push does not bring back older ones. Pushes map to
 * cairo_save and pops to cairo_restore, so they must pair up.
 */
#include "CairoBackend.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace mpsdk_render
{
namespace
{
constexpr int32_t largestSide = 16384;

// A Cairo context that has failed keeps its error and ignores later drawing calls, so one check
// after a run of calls catches a failure in any of them.
void requireSound(cairo_t* cairo)
{
    const cairo_status_t status = cairo_status(cairo);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("Cairo: ") + cairo_status_to_string(status));
}

// The arcs run clockwise on screen from the top right corner, and Cairo joins each to the next
// with a straight edge. For a rect at (0, 0) of 40 x 20 with radius 5, the first arc has its
// centre at (35, 5) and goes from (35, 0) to (40, 5).
void roundedRectangle(cairo_t* cairo, const RectF& rect, double radius)
{
    const double left = rect.x;
    const double top = rect.y;
    const double right = rect.x + rect.width;
    const double bottom = rect.y + rect.height;
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, right - radius, top + radius, radius, -quarter, 0);
    cairo_arc(cairo, right - radius, bottom - radius, radius, 0, quarter);
    cairo_arc(cairo, left + radius, bottom - radius, radius, quarter, 2 * quarter);
    cairo_arc(cairo, left + radius, top + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cairo);
}

// Lays down a unit circle under a scaled matrix. The matrix is restored before the caller strokes,
// so the line keeps an even width; the path itself survives cairo_restore. Width and height must
// be above 0, since scaling by 0 puts the context into an error.
void ellipse(cairo_t* cairo, const RectF& rect)
{
    cairo_save(cairo);
    cairo_translate(cairo, rect.x + rect.width / 2.0, rect.y + rect.height / 2.0);
    cairo_scale(cairo, rect.width / 2.0, rect.height / 2.0);
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cairo);
    cairo_restore(cairo);
}
} // namespace

CairoBackend::CairoBackend(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > largestSide || height > largestSide)
        throw std::runtime_error("an image of " + std::to_string(width) + "x" + std::to_string(height) +
                                 " pixels cannot be made (each side 1 to 16384)");
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo = cairo_create(surface);
    // A context made for a failed surface carries that error, so this check covers both calls. The
    // destructor does not run when a constructor throws, hence the two destroy calls.
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS)
    {
        const std::string reason = cairo_status_to_string(cairo_status(cairo));
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        throw std::runtime_error("Cairo cannot make the image: " + reason);
    }
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_GRAY);
}

CairoBackend::~CairoBackend()
{
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

void CairoBackend::writePng(const std::string& path)
{
    cairo_surface_flush(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write '" + path + "': " + cairo_status_to_string(status));
}

cairo_surface_t* CairoBackend::image()
{
    cairo_surface_flush(surface);
    return surface;
}

uint32_t CairoBackend::pixel(int32_t x, int32_t y)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows lie stride bytes apart, which may be more than width * 4: with a stride of 40, pixel
    // (3, 2) starts at byte 2 * 40 + 3 * 4 = 92. x and y must lie inside the image.
    return *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
}

void CairoBackend::setColour(const Colour& newColour)
{
    colour = newColour;
}

void CairoBackend::setLineWidth(float width)
{
    lineWidth = width;
}

void CairoBackend::paintPath(bool fill)
{
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, colour.alpha);
    if (fill)
    {
        cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cairo);
    }
    else
    {
        cairo_set_line_width(cairo, lineWidth);
        cairo_stroke(cairo);
    }
    requireSound(cairo);
}

void CairoBackend::drawShape(Shape shape, const RectF& rect, float radius, bool fill)
{
    cairo_new_path(cairo);
    switch (shape)
    {
    case Shape::rectangle:
        cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
        break;
    case Shape::roundedRectangle:
        roundedRectangle(cairo, rect, radius);
        break;
    case Shape::ellipse:
        ellipse(cairo, rect);
        break;
    }
    paintPath(fill);
}

void CairoBackend::drawPath(const Path& path, bool fill)
{
    cairo_new_path(cairo);
    for (const PathElement& element : path)
    {
        const float* p = element.points;
        switch (element.kind)
        {
        case PathElement::move:
            cairo_move_to(cairo, p[0], p[1]);
            break;
        case PathElement::line:
            cairo_line_to(cairo, p[0], p[1]);
            break;
        case PathElement::cubic:
            cairo_curve_to(cairo, p[0], p[1], p[2], p[3], p[4], p[5]);
            break;
        case PathElement::close:
            cairo_close_path(cairo);
            break;
        }
    }
    paintPath(fill);
}

void CairoBackend::useFont(float size)
{
    // Set again for every text, since the font is part of the state that cairo_restore puts back.
    cairo_select_font_face(cairo, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, size);
}

TextMetrics CairoBackend::measureText(std::string_view utf8, float size)
{
    useFont(size);
    // Cairo wants a terminated string. The checked context has removed control characters, NUL
    // among them, so none cuts the text short.
    const std::string text(utf8);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, text.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(cairo, &font);
    requireSound(cairo);
    // The width is the advance, which counts spaces too; the height is the font's, whatever the
    // letters.
    return TextMetrics{static_cast<float>(extents.x_advance), static_cast<float>(font.ascent + font.descent)};
}

void CairoBackend::drawText(std::string_view utf8, float size, const RectF& rect, int alignment)
{
    const std::string text(utf8);
    // measureText also selects the font that the extents and cairo_show_text below rely on.
    const TextMetrics metrics = measureText(utf8, size);
    cairo_font_extents_t font;
    cairo_font_extents(cairo, &font);

    // Bits 1 and 2 place the text across, 4 and 8 down; none means left or top. In a rect at x 10
    // and 100 wide, a text 40 wide starts at 40 when centred and at 70 when on the right.
    const int horizontal = alignment & 3;
    const int vertical = alignment & 12;
    const double x = horizontal == 1   ? rect.x + (rect.width - metrics.width) / 2.0
                     : horizontal == 2 ? rect.x + rect.width - metrics.width
                                       : rect.x;
    const double lineHeight = font.ascent + font.descent;
    const double top = vertical == 4   ? rect.y + (rect.height - lineHeight) / 2.0
                       : vertical == 8 ? rect.y + rect.height - lineHeight
                                       : rect.y;

    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cairo);
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, colour.alpha);
    // Cairo places text by its baseline, so the ascent is added to the top of the line.
    cairo_move_to(cairo, x, top + font.ascent);
    cairo_show_text(cairo, text.c_str());
    cairo_restore(cairo);
    // cairo_show_text leaves a current point behind, which cairo_restore does not undo.
    cairo_new_path(cairo);
    requireSound(cairo);
}

void CairoBackend::pushClip(const RectF& rect)
{
    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    // Narrows the clip already in force; only the restore in pop widens it again.
    cairo_clip(cairo);
    requireSound(cairo);
}

void CairoBackend::pushTranslation(float dx, float dy)
{
    cairo_save(cairo);
    cairo_translate(cairo, dx, dy);
    requireSound(cairo);
}

// endDraw calls this outside checked, and nothing is thrown here; an error stays in the context
// and shows at the next requireSound.
void CairoBackend::pop()
{
    cairo_restore(cairo);
}
} // namespace mpsdk_render
