/*
 * Draws shapes, paths and text through GDI+ into a bitmap in memory and hands its pixels back. The
 * constructor starts GDI+, then makes the bitmap and a Graphics that draws into it; the destructor
 * undoes this in reverse. Colour and line width are only stored, and later draw calls build their
 * brush or pen from them. pushClip and pushTranslation save the Graphics state on one stack, from
 * which pop restores the latest.
 */
#include "GdiPlusBackend.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// GDI+'s headers use min and max unqualified.
using std::max;
using std::min;
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The COM types GDI+ uses, left out by the lean Win32 include.
#include <objidl.h>
#include <gdiplus.h>

#include <mpsdk/host/TextEncoding.h>

namespace mpsdk_render
{
namespace
{
// At this limit the image takes 16384 x 16384 x 4 bytes, 1 GiB. The constructor's error text
// spells the number out, so change both together.
constexpr int32_t largestSide = 16384;

// Components are clamped to 0 to 1, then rounded to the nearest byte: 0.5 gives 127.5 + 0.5, so
// 128. Gdiplus::Color takes alpha first.
Gdiplus::Color gdiColour(const Colour& colour)
{
    auto level = [](float component) { return static_cast<BYTE>(std::clamp(component, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return Gdiplus::Color(level(colour.alpha), level(colour.red), level(colour.green), level(colour.blue));
}

// The corner arcs run clockwise from the top right. GDI+ joins each arc to the one before with a
// straight line, and CloseFigure adds the top edge.
void addRoundedRectangle(Gdiplus::GraphicsPath& path, const RectF& rect, float radius)
{
    const float diameter = 2 * radius;
    if (diameter <= 0)
    {
        path.AddRectangle(Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height));
        return;
    }
    // Left edge of the right-hand arcs' box: x 0, width 100 and radius 10 give 80.
    const float right = rect.x + rect.width - diameter;
    const float bottom = rect.y + rect.height - diameter;
    path.AddArc(right, rect.y, diameter, diameter, 270, 90);
    path.AddArc(right, bottom, diameter, diameter, 0, 90);
    path.AddArc(rect.x, bottom, diameter, diameter, 90, 90);
    path.AddArc(rect.x, rect.y, diameter, diameter, 180, 90);
    path.CloseFigure();
}

// wchar_t has 16 bits on Windows, so UTF-16 units copy over one for one and a surrogate pair stays
// two units.
std::wstring wideText(std::string_view utf8)
{
    const std::u16string units = mpsdk::host::utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}
} // namespace

struct GdiPlusBackend::Gdi
{
    ULONG_PTR token = 0;
    std::unique_ptr<Gdiplus::Bitmap> image;
    std::unique_ptr<Gdiplus::Graphics> graphics;
    // One saved state for each push not yet popped, the innermost last.
    std::vector<Gdiplus::GraphicsState> states;

    std::unique_ptr<Gdiplus::Font> font(float size) const
    {
        // The family is a shared object owned by GDI+, so it must not be deleted here.
        const Gdiplus::FontFamily* family = Gdiplus::FontFamily::GenericSansSerif();
        return std::make_unique<Gdiplus::Font>(family, size, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    }
};

GdiPlusBackend::GdiPlusBackend(int32_t width, int32_t height) : gdi(std::make_unique<Gdi>()), imageWidth(width), imageHeight(height)
{
    // Checked before GDI+ starts, so this throw leaves nothing to shut down.
    if (width < 1 || height < 1 || width > largestSide || height > largestSide)
        throw std::runtime_error("an image of " + std::to_string(width) + "x" + std::to_string(height) +
                                 " pixels cannot be made (each side 1 to 16384)");
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&gdi->token, &input, nullptr) != Gdiplus::Ok)
        throw std::runtime_error("GDI+ cannot be started");
    gdi->image = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    // GDI+ constructors report failure through a status, not an exception. The destructor does not
    // run when this constructor throws, so the bitmap is freed and GDI+ shut down here.
    if (gdi->image->GetLastStatus() != Gdiplus::Ok)
    {
        gdi->image.reset();
        Gdiplus::GdiplusShutdown(gdi->token);
        throw std::runtime_error("GDI+ cannot make the image");
    }
    gdi->graphics.reset(Gdiplus::Graphics::FromImage(gdi->image.get()));
    gdi->graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
    gdi->graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Pixel (0, 0) covers 0 to 1, as the drawing context's coordinates do.
    gdi->graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Grey antialiasing, since ClearType's per-channel edges do not suit a transparent image.
    gdi->graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
}

GdiPlusBackend::~GdiPlusBackend()
{
    // GDI+ objects must be gone before GdiplusShutdown. Left to the members' own destructors,
    // which run after this body, they would end too late.
    gdi->graphics.reset();
    gdi->image.reset();
    Gdiplus::GdiplusShutdown(gdi->token);
}

std::vector<uint32_t> GdiPlusBackend::pixels()
{
    // GDI+ may still hold batched drawing, so wait for it before reading the bitmap.
    gdi->graphics->Flush(Gdiplus::FlushIntentionSync);
    Gdiplus::BitmapData data;
    Gdiplus::Rect whole(0, 0, imageWidth, imageHeight);
    std::vector<uint32_t> out(static_cast<size_t>(imageWidth) * static_cast<size_t>(imageHeight));
    // Read back with a straight alpha: GDI+ converts from its premultiplied store.
    if (gdi->image->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        throw std::runtime_error("GDI+ cannot read the image back");
    for (int32_t y = 0; y < imageHeight; ++y)
    {
        // Stride counts bytes, hence the step through a BYTE pointer. The row spacing is GDI+'s
        // choice, while out is tightly packed.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        std::copy(row, row + imageWidth, out.begin() + static_cast<ptrdiff_t>(y) * imageWidth);
    }
    gdi->image->UnlockBits(&data);
    return out;
}

void GdiPlusBackend::setColour(const Colour& newColour)
{
    colour = newColour;
}

void GdiPlusBackend::setLineWidth(float width)
{
    lineWidth = width;
}

void GdiPlusBackend::drawShape(Shape shape, const RectF& rect, float radius, bool fill)
{
    Gdiplus::GraphicsPath path(Gdiplus::FillModeWinding);
    switch (shape)
    {
    case Shape::rectangle:
        path.AddRectangle(Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height));
        break;
    case Shape::roundedRectangle:
        addRoundedRectangle(path, rect, radius);
        break;
    case Shape::ellipse:
        path.AddEllipse(Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height));
        break;
    }
    if (fill)
    {
        Gdiplus::SolidBrush brush(gdiColour(colour));
        gdi->graphics->FillPath(&brush, &path);
    }
    else
    {
        // The pen is centred on the outline: a width of 2 reaches 1 to each side.
        Gdiplus::Pen pen(gdiColour(colour), lineWidth);
        gdi->graphics->DrawPath(&pen, &path);
    }
}

void GdiPlusBackend::drawPath(const Path& elements, bool fill)
{
    Gdiplus::GraphicsPath path(Gdiplus::FillModeWinding);
    // GDI+ wants both ends of a segment, so at follows the current point and start keeps the
    // figure's beginning. Both begin at (0, 0), where a path without a first move sets out.
    Gdiplus::PointF at;
    Gdiplus::PointF start;
    for (const PathElement& element : elements)
    {
        const float* p = element.points;
        switch (element.kind)
        {
        case PathElement::move:
            // Keeps GDI+ from joining the new figure to the last one with a line.
            path.StartFigure();
            at = start = Gdiplus::PointF(p[0], p[1]);
            break;
        case PathElement::line:
            path.AddLine(at, Gdiplus::PointF(p[0], p[1]));
            at = Gdiplus::PointF(p[0], p[1]);
            break;
        case PathElement::cubic:
            path.AddBezier(at, Gdiplus::PointF(p[0], p[1]), Gdiplus::PointF(p[2], p[3]), Gdiplus::PointF(p[4], p[5]));
            at = Gdiplus::PointF(p[4], p[5]);
            break;
        case PathElement::close:
            path.CloseFigure();
            // A line straight after a close sets out from the closed figure's beginning.
            at = start;
            break;
        }
    }
    if (fill)
    {
        Gdiplus::SolidBrush brush(gdiColour(colour));
        gdi->graphics->FillPath(&brush, &path);
    }
    else
    {
        Gdiplus::Pen pen(gdiColour(colour), lineWidth);
        gdi->graphics->DrawPath(&pen, &path);
    }
}

TextMetrics GdiPlusBackend::measureText(std::string_view utf8, float size)
{
    const std::wstring text = wideText(utf8);
    const auto font = gdi->font(size);
    Gdiplus::RectF box;
    // The typographic format leaves out the padding GDI+ otherwise adds around text. Trailing
    // spaces count towards the width only with the extra flag.
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    gdi->graphics->MeasureString(text.c_str(), static_cast<INT>(text.size()), font.get(), Gdiplus::PointF(0, 0),
                                 &format, &box);
    // The height is the font's line spacing, whatever the text.
    return TextMetrics{box.Width, font->GetHeight(gdi->graphics.get())};
}

void GdiPlusBackend::drawText(std::string_view utf8, float size, const RectF& rect, int alignment)
{
    const std::wstring text = wideText(utf8);
    const auto font = gdi->font(size);
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap |
                          Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    // The low two bits place the text across, the next two down: 9 is 1 + 8, centred at the
    // bottom. Both bits of a pair clear, or both set, mean left or top.
    const int horizontal = alignment & 3;
    const int vertical = alignment & 12;
    format.SetAlignment(horizontal == 1   ? Gdiplus::StringAlignmentCenter
                        : horizontal == 2 ? Gdiplus::StringAlignmentFar
                                          : Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(vertical == 4   ? Gdiplus::StringAlignmentCenter
                            : vertical == 8 ? Gdiplus::StringAlignmentFar
                                            : Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush brush(gdiColour(colour));
    // Saved and restored locally, apart from the stack pop() uses. The clip cuts off text that
    // overruns the rectangle and stays within clips already pushed.
    const Gdiplus::GraphicsState state = gdi->graphics->Save();
    gdi->graphics->SetClip(Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height), Gdiplus::CombineModeIntersect);
    gdi->graphics->DrawString(text.c_str(), static_cast<INT>(text.size()), font.get(),
                              Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height), &format, &brush);
    gdi->graphics->Restore(state);
}

void GdiPlusBackend::pushClip(const RectF& rect)
{
    // The saved state holds both clip and transform, so pop() need not know which kind of push it
    // undoes.
    gdi->states.push_back(gdi->graphics->Save());
    gdi->graphics->SetClip(Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height), Gdiplus::CombineModeIntersect);
}

void GdiPlusBackend::pushTranslation(float dx, float dy)
{
    gdi->states.push_back(gdi->graphics->Save());
    // Translations add up: 10 then 5 moves by 15. Clips pushed later are placed in the moved
    // coordinates.
    gdi->graphics->TranslateTransform(dx, dy);
}

void GdiPlusBackend::pop()
{
    // A pop without a matching push does nothing.
    if (gdi->states.empty())
        return;
    // Colour and line width are not part of the saved state and keep their latest values.
    gdi->graphics->Restore(gdi->states.back());
    gdi->states.pop_back();
}
} // namespace mpsdk_render
