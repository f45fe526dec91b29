/*
 * Follows the translations and clips in force while forwarding each drawing call, and measures
 * every shape, path and text box against the object's rectangle. The drawing methods work out a
 * box in the object's coordinates and leave the rest to judge, which moves it to the surface, cuts
 * it to the clip and records an excess. Pushes save the whole state and pop restores it, so the
 * tracking stays right only if every call comes through here in drawing order.
 */
#include "DrawingBounds.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace module_host::validate
{
namespace
{
std::string number(float value)
{
    // A stream writes 12.5 as "12.5", where std::to_string would give "12.500000".
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace

// The first clip is so wide that it cuts nothing until a pushClip narrows it.
DrawingBounds::DrawingBounds(mpsdk_render::DrawingBackend& next, float width, float height)
    : next(next), width(width), height(height), clip{-1e30f, -1e30f, 1e30f, 1e30f}
{
}

void DrawingBounds::judge(const std::string& what, Box box, float spread)
{
    box = {box.left - spread + dx, box.top - spread + dy, box.right + spread + dx, box.bottom + spread + dy};
    // Only what the clips let through reaches the surface.
    box = {std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
           std::min(box.bottom, clip.bottom)};
    // Written as a negation so that a NaN coordinate, for which every comparison is false, also
    // ends here.
    if (!(box.left < box.right && box.top < box.bottom))
        return; // nothing drawn (or no number)
    // The box already includes the spread. With a line width of 4 the spread is 2 and 3 is
    // allowed: a stroke whose edge is at 100 in a width of 100 reaches 2 beyond and passes; one at
    // 105 reaches 7 and is told as 5.
    const float allowed = 1 + spread;
    const struct
    {
        float beyond;
        const char* edge;
    } sides[] = {{-box.left, "left"}, {-box.top, "top"}, {box.right - width, "right"}, {box.bottom - height, "bottom"}};
    for (const auto& side : sides)
        if (side.beyond > allowed)
        {
            // Only the first excess is put into words, but each operation counts once, however
            // many sides it crosses.
            if (count++ == 0)
                excess = what + " reaches " + number(std::round(side.beyond - spread)) + " px beyond the " + side.edge +
                         " edge of the object's rectangle (0, 0 to " + number(width) + ", " + number(height) + ")";
            return;
        }
}

void DrawingBounds::setColour(const mpsdk_render::Colour& colour)
{
    next.setColour(colour);
}

void DrawingBounds::setLineWidth(float widthOfLines)
{
    lineWidth = widthOfLines;
    next.setLineWidth(widthOfLines);
}

void DrawingBounds::drawShape(mpsdk_render::Shape shape, const mpsdk_render::RectF& rect, float radius, bool fill)
{
    const char* name = shape == mpsdk_render::Shape::ellipse            ? "ellipse"
                       : shape == mpsdk_render::Shape::roundedRectangle ? "rounded rectangle"
                                                                        : "rectangle";
    judge(std::string(fill ? "a filled " : "a stroked ") + name + " at (" + number(rect.x) + ", " + number(rect.y) +
              ") " + number(rect.width) + "x" + number(rect.height),
          {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}, fill ? 0 : lineWidth / 2);
    next.drawShape(shape, rect, radius, fill);
}

void DrawingBounds::drawPath(const mpsdk_render::Path& path, bool fill)
{
    // The curve lies within the box of its points and control points.
    Box box{1e30f, 1e30f, -1e30f, -1e30f};
    // The box starts inside out, so a path without points stays that way and judge takes it as
    // nothing drawn.
    for (const mpsdk_render::PathElement& element : path)
    {
        // A cubic carries two control points and its end, a close none, the other kinds one; x and
        // y alternate in points.
        const int points = element.kind == mpsdk_render::PathElement::cubic   ? 3
                           : element.kind == mpsdk_render::PathElement::close ? 0
                                                                               : 1;
        for (int i = 0; i < points; ++i)
        {
            box.left = std::min(box.left, element.points[2 * i]);
            box.right = std::max(box.right, element.points[2 * i]);
            box.top = std::min(box.top, element.points[2 * i + 1]);
            box.bottom = std::max(box.bottom, element.points[2 * i + 1]);
        }
    }
    // A line along one axis has a box of no area: it covers its width.
    const float spread = fill ? 0 : lineWidth / 2;
    // With no spread, a box of zero width would fail judge's left < right test and go unjudged.
    if (box.left == box.right)
        box.right += 0.001f;
    if (box.top == box.bottom)
        box.bottom += 0.001f;
    judge(std::string(fill ? "a filled" : "a stroked") + " path", box, spread);
    next.drawPath(path, fill);
}

void DrawingBounds::drawText(std::string_view utf8, float size, const mpsdk_render::RectF& rect, int alignment)
{
    // Its box, where the host lays it out (the glyphs' own extent is the font's).
    judge("text in (" + number(rect.x) + ", " + number(rect.y) + ") " + number(rect.width) + "x" + number(rect.height),
          {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}, 0);
    next.drawText(utf8, size, rect, alignment);
}

mpsdk_render::TextMetrics DrawingBounds::measureText(std::string_view utf8, float size)
{
    // Measuring draws nothing, so there is nothing to judge.
    return next.measureText(utf8, size);
}

void DrawingBounds::pushClip(const mpsdk_render::RectF& rect)
{
    pushed.push_back({dx, dy, clip});
    // clip is kept in surface coordinates, so the new rectangle is moved by the translation first.
    // Clips only narrow: 0 to 100 followed by 80 to 130 leaves 80 to 100.
    clip = {std::max(clip.left, rect.x + dx), std::max(clip.top, rect.y + dy),
            std::min(clip.right, rect.x + rect.width + dx), std::min(clip.bottom, rect.y + rect.height + dy)};
    next.pushClip(rect);
}

void DrawingBounds::pushTranslation(float x, float y)
{
    // The clip is saved though it does not change here, so that pop can undo either kind of push
    // the same way.
    pushed.push_back({dx, dy, clip});
    dx += x;
    dy += y;
    next.pushTranslation(x, y);
}

void DrawingBounds::pop()
{
    if (!pushed.empty())
    {
        dx = pushed.back().dx;
        dy = pushed.back().dy;
        clip = pushed.back().clip;
        pushed.pop_back();
    }
    // Passed on even when nothing was pushed, so the next backend still sees the unmatched pop.
    next.pop();
}
} // namespace module_host::validate
