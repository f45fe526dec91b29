#pragma once

// The drawing context a host hands a composited object: IMpDrawingContext
// with every argument checked, carried out by a DrawingBackend. Whatever a
// module passes, a refused call answers MpResultFail, reaches the backend
// not at all and leaves the context as it was; each refusal is noted with
// the operation's name and why.
//
// The host opens the context for one draw call (beginDraw) and closes it
// after (endDraw): pushes the module left are popped, the path is emptied,
// and the context refuses everything until the next beginDraw.

#include <cstdint>
#include <string>
#include <vector>

#include <mpsdk/render/DrawingBackend.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/interfaces/DrawingContext.h>

namespace mpsdk_render
{
// The limits every host of this kit keeps.
inline constexpr float largestCoordinate = 1000000.0f;
inline constexpr float widestLine = 1000.0f;
inline constexpr float largestTextSize = 1000.0f;
inline constexpr int32_t longestText = 65536; // bytes
inline constexpr size_t mostPathElements = 100000;
inline constexpr size_t deepestPushes = 64;

class CheckedDrawingContext final
    : public gmpi_sdk::Counted<
          gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IMpDrawingContext>, gmpi_sdk::Indirectly<gmpi::IMpUnknown>>,
          gmpi_sdk::LastRelease::keepsObject>
{
public:
    explicit CheckedDrawingContext(DrawingBackend& drawingBackend) : backend(drawingBackend) {}

    // The context as the module receives it.
    gmpi::IMpDrawingContext* forModule() { return this; }

    void beginDraw();
    void endDraw();

    // Why calls were refused, one line each ("fillRect: width is negative"),
    // the first 1000 of them; refusalCount counts all.
    const std::vector<std::string>& refusals() const { return refusalNotes; }
    size_t refusalCount() const { return refused; }
    // Pushes the module left in force when its draw returned, at the last
    // endDraw.
    size_t pushesLeftAtEnd() const { return leftPushed; }

    int32_t MP_STDCALL setColour(float red, float green, float blue, float alpha) noexcept override;
    int32_t MP_STDCALL setLineWidth(float width) noexcept override;
    int32_t MP_STDCALL fillRect(float x, float y, float width, float height) noexcept override;
    int32_t MP_STDCALL strokeRect(float x, float y, float width, float height) noexcept override;
    int32_t MP_STDCALL fillRoundedRect(float x, float y, float width, float height, float radius) noexcept override;
    int32_t MP_STDCALL strokeRoundedRect(float x, float y, float width, float height, float radius) noexcept override;
    int32_t MP_STDCALL fillEllipse(float x, float y, float width, float height) noexcept override;
    int32_t MP_STDCALL strokeEllipse(float x, float y, float width, float height) noexcept override;
    int32_t MP_STDCALL beginPath() noexcept override;
    int32_t MP_STDCALL moveTo(float x, float y) noexcept override;
    int32_t MP_STDCALL lineTo(float x, float y) noexcept override;
    int32_t MP_STDCALL cubicTo(float x1, float y1, float x2, float y2, float x, float y) noexcept override;
    int32_t MP_STDCALL closePath() noexcept override;
    int32_t MP_STDCALL fillPath() noexcept override;
    int32_t MP_STDCALL strokePath() noexcept override;
    int32_t MP_STDCALL drawText(const char* utf8, int32_t byteCount, float size, float x, float y, float width,
                                float height, int32_t alignment) noexcept override;
    int32_t MP_STDCALL measureText(const char* utf8, int32_t byteCount, float size,
                                   gmpi::MpSizeF* returnSize) noexcept override;
    int32_t MP_STDCALL pushClip(float x, float y, float width, float height) noexcept override;
    int32_t MP_STDCALL popClip() noexcept override;
    int32_t MP_STDCALL pushTranslation(float dx, float dy) noexcept override;
    int32_t MP_STDCALL popTranslation() noexcept override;

private:
    enum class PushKind
    {
        clip,
        translation,
    };
    struct Push
    {
        PushKind kind;
        float dx = 0; // a translation's offset
        float dy = 0;
    };

    // Runs body when the context is open, guarded: a refusal (thrown by the
    // checks as a Refusal) or any other exception answers MpResultFail.
    template <class Body>
    int32_t checked(const char* operation, Body&& body) noexcept;

    int32_t shape(const char* operation, Shape kind, float x, float y, float width, float height, float radius,
                  bool fill) noexcept;
    int32_t path(const char* operation, bool fill) noexcept;
    int32_t pop(const char* operation, PushKind kind) noexcept;
    void addPathElement(const PathElement& element);
    void note(const char* operation, const std::string& why);

    DrawingBackend& backend;
    bool open = false;
    Path currentPath;
    bool pathBroken = false;
    std::vector<Push> pushes;
    // The sum of the translations in force: kept within largestCoordinate.
    double offsetX = 0;
    double offsetY = 0;
    std::vector<std::string> refusalNotes;
    size_t refused = 0;
    size_t leftPushed = 0;
};
} // namespace mpsdk_render
