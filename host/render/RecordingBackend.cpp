/*
 * Writes drawing calls down as text instead of drawing them. Each recorded call appends one line,
 * its name followed by its values, so lines keeps the order of the calls. measureText works from
 * fixed proportions rather than a font and records nothing.
 */
#include <mpsdk/render/RecordingBackend.h>

#include <charconv>

namespace mpsdk_render
{
namespace
{
// Gives the shortest text that reads back as the same float, whatever the locale: 2.0f becomes 2
// and 0.1f becomes 0.1.
std::string number(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string rectText(const RectF& rect)
{
    return number(rect.x) + " " + number(rect.y) + " " + number(rect.width) + " " + number(rect.height);
}

const char* shapeName(Shape shape, bool fill)
{
    switch (shape)
    {
    case Shape::rectangle:
        return fill ? "fillRect" : "strokeRect";
    case Shape::roundedRectangle:
        return fill ? "fillRoundedRect" : "strokeRoundedRect";
    case Shape::ellipse:
        break;
    }
    return fill ? "fillEllipse" : "strokeEllipse";
}

// Skips UTF-8 continuation bytes (10xxxxxx), so a letter stored in two bytes counts once.
size_t characterCount(std::string_view utf8)
{
    size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++count;
    return count;
}
} // namespace

void RecordingBackend::setColour(const Colour& colour)
{
    lines.push_back("setColour " + number(colour.red) + " " + number(colour.green) + " " + number(colour.blue) + " " +
                    number(colour.alpha));
}

void RecordingBackend::setLineWidth(float width)
{
    lines.push_back("setLineWidth " + number(width));
}

void RecordingBackend::drawShape(Shape shape, const RectF& rect, float radius, bool fill)
{
    std::string line = std::string(shapeName(shape, fill)) + " " + rectText(rect);
    // The radius has no meaning for the other shapes, so it stays out of their lines.
    if (shape == Shape::roundedRectangle)
        line += " " + number(radius);
    lines.push_back(std::move(line));
}

void RecordingBackend::drawPath(const Path& path, bool fill)
{
    std::string line = fill ? "fillPath" : "strokePath";
    for (const PathElement& element : path)
    {
        // Indexed by the element's kind, so the order must match the values of PathElement's
        // enumerators. A move and a line give, for example, fillPath M 0 0 L 10 0.
        static const char* const names[] = {" M", " L", " C", " Z"};
        line += names[element.kind];
        const int count = element.kind == PathElement::cubic ? 6 : element.kind == PathElement::close ? 0 : 2;
        for (int i = 0; i < count; ++i)
            line += " " + number(element.points[i]);
    }
    lines.push_back(std::move(line));
}

void RecordingBackend::drawText(std::string_view utf8, float size, const RectF& rect, int alignment)
{
    lines.push_back("drawText \"" + std::string(utf8) + "\" " + number(size) + " " + rectText(rect) + " " +
                    std::to_string(alignment));
}

TextMetrics RecordingBackend::measureText(std::string_view utf8, float size)
{
    // Three characters at size 10 measure 18 wide and 12 high, on every machine.
    return TextMetrics{0.6f * size * static_cast<float>(characterCount(utf8)), 1.2f * size};
}

void RecordingBackend::pushClip(const RectF& rect)
{
    lines.push_back("pushClip " + rectText(rect));
}

void RecordingBackend::pushTranslation(float dx, float dy)
{
    lines.push_back("pushTranslation " + number(dx) + " " + number(dy));
}

void RecordingBackend::pop()
{
    lines.push_back("pop");
}
} // namespace mpsdk_render
