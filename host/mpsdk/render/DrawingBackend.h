#pragma once

// What a renderer carries out for a host's drawing context, once
// CheckedDrawingContext has checked every argument: all numbers here are
// finite and within the documented ranges, sizes are not negative, text is
// UTF-8, every pop has its push. A backend only draws.

#include <cstddef>
#include <string_view>
#include <vector>

namespace mpsdk_render
{
struct Colour
{
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

struct RectF
{
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// One element of a path: moveTo and lineTo use point 0; cubicTo the two
// control points and then the end point; close none.
struct PathElement
{
    enum Kind
    {
        move,
        line,
        cubic,
        close,
    };
    Kind kind;
    float points[6] = {};
};

using Path = std::vector<PathElement>;

enum class Shape
{
    rectangle,
    roundedRectangle,
    ellipse,
};

struct TextMetrics
{
    float width = 0;
    float height = 0;
};

class DrawingBackend
{
public:
    virtual ~DrawingBackend() = default;

    // The colour and line width every following operation uses.
    virtual void setColour(const Colour& colour) = 0;
    virtual void setLineWidth(float width) = 0;

    // A shape in rect (radius only for the rounded rectangle, already at most
    // half the shorter side), filled or stroked.
    virtual void drawShape(Shape shape, const RectF& rect, float radius, bool fill) = 0;
    // A path of at least one element, starting with a move.
    virtual void drawPath(const Path& path, bool fill) = 0;

    // One line of text, control characters already removed; alignment as
    // IMpDrawingContext defines it.
    virtual void drawText(std::string_view utf8, float size, const RectF& rect, int alignment) = 0;
    virtual TextMetrics measureText(std::string_view utf8, float size) = 0;

    virtual void pushClip(const RectF& rect) = 0;
    virtual void pushTranslation(float dx, float dy) = 0;
    // Undoes the last push still in force, of either kind.
    virtual void pop() = 0;
};
} // namespace mpsdk_render
