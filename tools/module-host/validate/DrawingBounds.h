#pragma once

// What a composited object draws, against its rectangle: a drawing backend
// that passes every operation on to another (the recording one) and finds
// where each lands on the host's surface (after the translations in force,
// within the clips in force). A host composites several objects on one
// surface, each in its rectangle: what an object paints outside it paints
// over its neighbours. Half the line width (strokes are centred on the
// shape's edge) and one pixel of antialiasing are allowed beyond the edge.

#include <string>
#include <vector>

#include <mpsdk/render/DrawingBackend.h>

namespace module_host::validate
{
class DrawingBounds final : public mpsdk_render::DrawingBackend
{
public:
    // width and height: the object's rectangle, from (0, 0).
    DrawingBounds(mpsdk_render::DrawingBackend& next, float width, float height);

    // The first operation that reached outside, with how far; empty when none.
    const std::string& firstExcess() const { return excess; }
    size_t excessCount() const { return count; }

    void setColour(const mpsdk_render::Colour& colour) override;
    void setLineWidth(float width) override;
    void drawShape(mpsdk_render::Shape shape, const mpsdk_render::RectF& rect, float radius, bool fill) override;
    void drawPath(const mpsdk_render::Path& path, bool fill) override;
    void drawText(std::string_view utf8, float size, const mpsdk_render::RectF& rect, int alignment) override;
    mpsdk_render::TextMetrics measureText(std::string_view utf8, float size) override;
    void pushClip(const mpsdk_render::RectF& rect) override;
    void pushTranslation(float dx, float dy) override;
    void pop() override;

private:
    struct Box
    {
        float left, top, right, bottom;
    };
    // The part of box (in the object's coordinates) that is drawn, judged.
    void judge(const std::string& what, Box box, float spread);

    mpsdk_render::DrawingBackend& next;
    float width;
    float height;
    float lineWidth = 1;
    float dx = 0, dy = 0;
    Box clip;
    struct Pushed
    {
        float dx, dy;
        Box clip;
    };
    std::vector<Pushed> pushed;
    std::string excess;
    size_t count = 0;
};
} // namespace module_host::validate
