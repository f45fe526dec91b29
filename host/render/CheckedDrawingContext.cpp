/*
 * Stands between a module and a DrawingBackend. Each interface call runs as a body inside checked,
 * where a bad argument throws a Refusal before the backend is reached; an exception becomes a note
 * and MpResultFail instead of crossing into the module. Path elements gather in currentPath until
 * a fill or stroke hands them over whole. Pushes are mirrored in a list, which decides which pop
 * is allowed and lets endDraw unwind what is left. Calls are accepted only between beginDraw and
 * endDraw.
 */
#include <mpsdk/render/CheckedDrawingContext.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include <mpsdk/render/TextChecks.h>

namespace mpsdk_render
{
namespace
{
// Bounds the list when a module is refused over and over; the count goes on past it.
constexpr size_t mostNotes = 1000;

// Why an argument was refused.
struct Refusal
{
    std::string why;
};

std::string numberText(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "infinite" : "minus infinite";
    return std::to_string(value);
}

// Runs ahead of the range checks, because NaN compares false with every number and would pass a
// test such as value > most.
void requireFinite(const char* name, float value)
{
    if (!std::isfinite(value))
        throw Refusal{std::string(name) + " is " + numberText(value)};
}

// A coordinate: finite and within +-largestCoordinate.
void requireCoordinate(const char* name, float value)
{
    requireFinite(name, value);
    if (std::fabs(value) > largestCoordinate)
        throw Refusal{std::string(name) + " " + numberText(value) + " lies beyond 1000000 pixels"};
}

// A size or radius: finite, from 0 to largestCoordinate.
void requireSize(const char* name, float value)
{
    requireFinite(name, value);
    if (value < 0)
        throw Refusal{std::string(name) + " is negative (" + numberText(value) + ")"};
    if (value > largestCoordinate)
        throw Refusal{std::string(name) + " " + numberText(value) + " is over 1000000 pixels"};
}

// most is allowed, least only with leastIncluded: a line width of 0 is refused and its range shown
// with "(", while a colour part of 0 passes.
void requireInRange(const char* name, float value, float least, float most, bool leastIncluded)
{
    requireFinite(name, value);
    if (value > most || value < least || (!leastIncluded && value == least))
        throw Refusal{std::string(name) + " " + numberText(value) + " is outside " + (leastIncluded ? "[" : "(") +
                      numberText(least) + ", " + numberText(most) + "]"};
}

// Only the corner and the sides are limited, not their sum: x and width may both be 1000000, which
// puts the right edge at 2000000.
RectF checkedRect(float x, float y, float width, float height)
{
    requireCoordinate("x", x);
    requireCoordinate("y", y);
    requireSize("width", width);
    requireSize("height", height);
    return RectF{x, y, width, height};
}

// The text of a text argument, checked: a pointer for a non-zero count, at
// most longestText bytes, UTF-8. Control characters are left to the caller.
std::string_view checkedText(const char* utf8, int32_t byteCount)
{
    // Must come before the cast to size_t below, which would turn -1 into a huge length.
    if (byteCount < 0)
        throw Refusal{"byteCount is negative (" + std::to_string(byteCount) + ")"};
    if (byteCount > longestText)
        throw Refusal{"text of " + std::to_string(byteCount) + " bytes is longer than 65536"};
    if (byteCount > 0 && utf8 == nullptr)
        throw Refusal{"text is null"};
    // With a count of 0 the pointer is not used, so it may be null.
    const std::string_view text(byteCount == 0 ? "" : utf8, static_cast<size_t>(byteCount));
    if (const auto bad = firstInvalidUtf8(text))
        throw Refusal{"text is not UTF-8 (byte " + std::to_string(*bad) + ")"};
    return text;
}

constexpr int32_t knownAlignmentBits =
    gmpi::MP_TEXT_ALIGN_CENTRE | gmpi::MP_TEXT_ALIGN_RIGHT | gmpi::MP_TEXT_ALIGN_MIDDLE | gmpi::MP_TEXT_ALIGN_BOTTOM;

void requireAlignment(int32_t alignment)
{
    // The two low bits choose the horizontal place and the next two the vertical one, with at most
    // one bit of each pair set: 3 sets both horizontal bits and is refused, and so is 7, whose low
    // bits are 3.
    const int32_t horizontal = alignment & 3;
    const int32_t vertical = alignment & 12;
    if ((alignment & ~knownAlignmentBits) != 0 || horizontal == 3 || vertical == 12)
        throw Refusal{"alignment " + std::to_string(alignment) + " is not a known alignment"};
}
} // namespace

// A body that leaves early with a plain return, as for a shape without area, still counts as a
// success. Refusal is not a std::exception and so has a handler of its own; the other handlers
// take what the backend or an allocation throws.
template <class Body>
int32_t CheckedDrawingContext::checked(const char* operation, Body&& body) noexcept
{
    try
    {
        if (!open)
            throw Refusal{"called outside a draw call"};
        body();
        return gmpi::MpResultOk;
    }
    catch (const Refusal& refusal)
    {
        note(operation, refusal.why);
    }
    catch (const std::exception& error)
    {
        note(operation, std::string("failed: ") + error.what());
    }
    catch (...)
    {
        note(operation, "failed");
    }
    return gmpi::MpResultFail;
}

void CheckedDrawingContext::note(const char* operation, const std::string& why)
{
    ++refused;
    if (refusalNotes.size() < mostNotes)
    {
        // checked is noexcept, so an exception leaving this function would end the program. When
        // memory runs out for the text, the note is dropped and the count still stands.
        try
        {
            refusalNotes.push_back(std::string(operation) + ": " + why);
        }
        catch (...)
        {
        }
    }
}

// Pushes and offsets need no reset here because endDraw leaves them empty. Refusals are kept from
// one draw to the next.
void CheckedDrawingContext::beginDraw()
{
    open = true;
    currentPath.clear();
    pathBroken = false;
}

void CheckedDrawingContext::endDraw()
{
    // Taken before the loop empties the list. Each entry stands for one push in the backend, so
    // one pop per entry leaves none in force there.
    leftPushed = pushes.size();
    for (; !pushes.empty(); pushes.pop_back())
        backend.pop();
    offsetX = offsetY = 0;
    currentPath.clear();
    pathBroken = false;
    open = false;
}

int32_t MP_STDCALL CheckedDrawingContext::setColour(float red, float green, float blue, float alpha) noexcept
{
    // All four parts are checked before the backend is told, so a refused call keeps the earlier
    // colour.
    return checked("setColour", [&] {
        requireInRange("red", red, 0, 1, true);
        requireInRange("green", green, 0, 1, true);
        requireInRange("blue", blue, 0, 1, true);
        requireInRange("alpha", alpha, 0, 1, true);
        backend.setColour(Colour{red, green, blue, alpha});
    });
}

int32_t MP_STDCALL CheckedDrawingContext::setLineWidth(float width) noexcept
{
    return checked("setLineWidth", [&] {
        requireInRange("width", width, 0, widestLine, false);
        backend.setLineWidth(width);
    });
}

int32_t CheckedDrawingContext::shape(const char* operation, Shape kind, float x, float y, float width, float height,
                                     float radius, bool fill) noexcept
{
    return checked(operation, [&] {
        const RectF rect = checkedRect(x, y, width, height);
        requireSize("radius", radius);
        // Nothing to draw counts as a success, but must not reach the backend: CairoBackend scales
        // a unit circle by the sides of an ellipse, and a scale of 0 leaves Cairo in a lasting
        // error.
        if (width == 0 || height == 0)
            return;
        // Cuts the radius to half the shorter side: 40 x 20 with radius 30 gives 10.
        backend.drawShape(kind, rect, std::min(radius, std::min(width, height) / 2), fill);
    });
}

int32_t MP_STDCALL CheckedDrawingContext::fillRect(float x, float y, float width, float height) noexcept
{
    return shape("fillRect", Shape::rectangle, x, y, width, height, 0, true);
}

int32_t MP_STDCALL CheckedDrawingContext::strokeRect(float x, float y, float width, float height) noexcept
{
    return shape("strokeRect", Shape::rectangle, x, y, width, height, 0, false);
}

int32_t MP_STDCALL CheckedDrawingContext::fillRoundedRect(float x, float y, float width, float height,
                                                          float radius) noexcept
{
    return shape("fillRoundedRect", Shape::roundedRectangle, x, y, width, height, radius, true);
}

int32_t MP_STDCALL CheckedDrawingContext::strokeRoundedRect(float x, float y, float width, float height,
                                                            float radius) noexcept
{
    return shape("strokeRoundedRect", Shape::roundedRectangle, x, y, width, height, radius, false);
}

int32_t MP_STDCALL CheckedDrawingContext::fillEllipse(float x, float y, float width, float height) noexcept
{
    return shape("fillEllipse", Shape::ellipse, x, y, width, height, 0, true);
}

int32_t MP_STDCALL CheckedDrawingContext::strokeEllipse(float x, float y, float width, float height) noexcept
{
    return shape("strokeEllipse", Shape::ellipse, x, y, width, height, 0, false);
}

int32_t MP_STDCALL CheckedDrawingContext::beginPath() noexcept
{
    return checked("beginPath", [&] {
        currentPath.clear();
        pathBroken = false;
    });
}

// Must be called inside checked, which turns the Refusals into failed results. A path has to start
// with moveTo but needs no beginPath before it, since beginDraw and each fill or stroke leave an
// empty path.
void CheckedDrawingContext::addPathElement(const PathElement& element)
{
    if (element.kind != PathElement::move && currentPath.empty())
        throw Refusal{"the path has no current point (moveTo first)"};
    if (pathBroken)
        throw Refusal{"the path is broken: it grew past 100000 elements"};
    // The 100000th element is still taken and the next one breaks the path. The mark makes the
    // later fill or stroke fail rather than draw a path with its end missing.
    if (currentPath.size() >= mostPathElements)
    {
        pathBroken = true;
        throw Refusal{"the path grew past 100000 elements; it is broken until beginPath"};
    }
    currentPath.push_back(element);
}

int32_t MP_STDCALL CheckedDrawingContext::moveTo(float x, float y) noexcept
{
    return checked("moveTo", [&] {
        requireCoordinate("x", x);
        requireCoordinate("y", y);
        addPathElement(PathElement{PathElement::move, {x, y}});
    });
}

int32_t MP_STDCALL CheckedDrawingContext::lineTo(float x, float y) noexcept
{
    return checked("lineTo", [&] {
        requireCoordinate("x", x);
        requireCoordinate("y", y);
        addPathElement(PathElement{PathElement::line, {x, y}});
    });
}

int32_t MP_STDCALL CheckedDrawingContext::cubicTo(float x1, float y1, float x2, float y2, float x, float y) noexcept
{
    return checked("cubicTo", [&] {
        requireCoordinate("x1", x1);
        requireCoordinate("y1", y1);
        requireCoordinate("x2", x2);
        requireCoordinate("y2", y2);
        requireCoordinate("x", x);
        requireCoordinate("y", y);
        addPathElement(PathElement{PathElement::cubic, {x1, y1, x2, y2, x, y}});
    });
}

int32_t MP_STDCALL CheckedDrawingContext::closePath() noexcept
{
    // The path stays open to more elements after a close, so a lineTo may follow without a new
    // moveTo.
    return checked("closePath", [&] { addPathElement(PathElement{PathElement::close, {}}); });
}

int32_t CheckedDrawingContext::path(const char* operation, bool fill) noexcept
{
    return checked(operation, [&] {
        // The path is taken out first, so a fill or stroke uses it up even when it is broken or
        // the backend fails. An outline that is to be both filled and stroked must be built twice.
        // An empty path succeeds and draws nothing.
        Path drawn;
        drawn.swap(currentPath);
        const bool broken = pathBroken;
        pathBroken = false;
        if (broken)
            throw Refusal{"the path is broken: it grew past 100000 elements"};
        if (!drawn.empty())
            backend.drawPath(drawn, fill);
    });
}

int32_t MP_STDCALL CheckedDrawingContext::fillPath() noexcept
{
    return path("fillPath", true);
}

int32_t MP_STDCALL CheckedDrawingContext::strokePath() noexcept
{
    return path("strokePath", false);
}

int32_t MP_STDCALL CheckedDrawingContext::drawText(const char* utf8, int32_t byteCount, float size, float x, float y,
                                                   float width, float height, int32_t alignment) noexcept
{
    return checked("drawText", [&] {
        const std::string_view text = checkedText(utf8, byteCount);
        requireInRange("size", size, 0, largestTextSize, false);
        const RectF rect = checkedRect(x, y, width, height);
        requireAlignment(alignment);
        // All arguments are checked by now, so wrong ones are refused even when nothing would
        // show. Text made up only of control characters, or a box without area, then succeeds with
        // nothing drawn.
        const std::string shown = withoutControlCharacters(text);
        if (!shown.empty() && width > 0 && height > 0)
            backend.drawText(shown, size, rect, alignment);
    });
}

int32_t MP_STDCALL CheckedDrawingContext::measureText(const char* utf8, int32_t byteCount, float size,
                                                      gmpi::MpSizeF* returnSize) noexcept
{
    return checked("measureText", [&] {
        if (returnSize == nullptr)
            throw Refusal{"returnSize is null"};
        const std::string_view text = checkedText(utf8, byteCount);
        requireInRange("size", size, 0, largestTextSize, false);
        // An empty text is measured too, so the backend can still give a line height. The result
        // is written only after the backend has succeeded; a failed call leaves *returnSize
        // untouched.
        const TextMetrics metrics = backend.measureText(withoutControlCharacters(text), size);
        *returnSize = gmpi::MpSizeF{metrics.width, metrics.height};
    });
}

int32_t MP_STDCALL CheckedDrawingContext::pushClip(float x, float y, float width, float height) noexcept
{
    return checked("pushClip", [&] {
        const RectF rect = checkedRect(x, y, width, height);
        if (pushes.size() >= deepestPushes)
            throw Refusal{"64 pushes are in force already"};
        // Makes room before the backend pushes. If push_back failed afterwards, the backend would
        // hold a push the list does not know of, and later pops would undo the wrong one.
        pushes.reserve(deepestPushes);
        backend.pushClip(rect);
        pushes.push_back(Push{PushKind::clip});
    });
}

int32_t MP_STDCALL CheckedDrawingContext::pushTranslation(float dx, float dy) noexcept
{
    return checked("pushTranslation", [&] {
        requireCoordinate("dx", dx);
        requireCoordinate("dy", dy);
        if (pushes.size() >= deepestPushes)
            throw Refusal{"64 pushes are in force already"};
        // Limits the sum, not just the single step: with 800000 in force, a dx of 300000 would
        // give 1100000 and is refused, while -300000 gives 500000 and passes.
        if (std::fabs(offsetX + dx) > largestCoordinate || std::fabs(offsetY + dy) > largestCoordinate)
            throw Refusal{"the translations in force would move the origin beyond 1000000 pixels"};
        pushes.reserve(deepestPushes);
        backend.pushTranslation(dx, dy);
        pushes.push_back(Push{PushKind::translation, dx, dy});
        // Changed last, so a failure in the backend leaves the sums matching the pushes in force.
        offsetX += dx;
        offsetY += dy;
    });
}

int32_t CheckedDrawingContext::pop(const char* operation, PushKind kind) noexcept
{
    return checked(operation, [&] {
        if (pushes.empty())
            throw Refusal{"nothing is pushed"};
        // A copy, since the offset is still needed once pop_back has removed the entry; for a clip
        // it is 0.
        const Push last = pushes.back();
        // The backend's pop undoes the last push of either kind, so the order is enforced here:
        // after pushClip and then pushTranslation, popClip is refused until popTranslation has
        // run.
        if (last.kind != kind)
            throw Refusal{kind == PushKind::clip ? "the last push in force is a translation"
                                                 : "the last push in force is a clip"};
        backend.pop();
        pushes.pop_back();
        offsetX -= last.dx;
        offsetY -= last.dy;
    });
}

int32_t MP_STDCALL CheckedDrawingContext::popClip() noexcept
{
    return pop("popClip", PushKind::clip);
}

int32_t MP_STDCALL CheckedDrawingContext::popTranslation() noexcept
{
    return pop("popTranslation", PushKind::translation);
}
} // namespace mpsdk_render
