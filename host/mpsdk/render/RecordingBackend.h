#pragma once

// A backend that draws nothing and writes down every operation that reached
// it, one line each ("fillRect 0 0 40 20"), numbers as the shortest text that
// reads back the same float. Text measures 0.6 of the size per character and
// 1.2 of the size high, so layouts come out the same on every machine.
//
// With CheckedDrawingContext it is the recording context: what a module
// drew, and what it was refused (CheckedDrawingContext::refusals).

#include <string>
#include <vector>

#include <mpsdk/render/CheckedDrawingContext.h>
#include <mpsdk/render/DrawingBackend.h>

namespace mpsdk_render
{
class RecordingBackend final : public DrawingBackend
{
public:
    const std::vector<std::string>& operations() const { return lines; }
    void clear() { lines.clear(); }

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
    std::vector<std::string> lines;
};

// A drawing context that records: the checked context over a recording
// backend.
struct RecordingContext
{
    RecordingBackend recording;
    CheckedDrawingContext context{recording};
};
} // namespace mpsdk_render
