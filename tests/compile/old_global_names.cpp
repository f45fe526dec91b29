// Code written against mpsdk 1.0, which declared the drawing interfaces, their
// identifiers and flags and the file seam's namespace outside gmpi. Built with
// mpsdk::compat it compiles as it stands. Built with ONLY_OLD_NAME=N on the
// framework alone, as every target of this project is built, it keeps the one
// use of old name N, which must not compile.
#include <mpsdk/gfx/SeGuiCompositedDrawingBase.h>
#include <mpsdk/interfaces/SaveLock.h>
#include <mpsdk/memory/MemoryAdvice.h>

#if !defined(ONLY_OLD_NAME)
class Lamp final : public SeGuiCompositedDrawingBase
{
protected:
    int32_t drawContent(IMpDrawingContext& context) override
    {
        MpSizeF size;
        context.measureText("on", 2, 12, &size);
        return context.drawText("on", 2, 12, 0, 0, size.width, size.height, MP_TEXT_ALIGN_CENTRE | MP_TEXT_ALIGN_MIDDLE);
    }
    int32_t pointerPressed(int32_t flags, MpPointF) override
    {
        return (flags & (MP_POINTER_LEFT | MP_MODIFIER_SHIFT)) != 0 ? gmpi::MpResultOk : gmpi::MpResultUnsupported;
    }
};

bool drawsIntoAContext(gmpi::IMpUnknown& object)
{
    IMpCompositedDrawing* drawing = nullptr;
    if (object.queryInterface(MP_IID_COMPOSITED_DRAWING, reinterpret_cast<void**>(&drawing)) != gmpi::MpResultOk)
        return false;
    drawing->release();
    return gmpi::interfaceId<IMpDrawingContext> == MP_IID_DRAWING_CONTEXT;
}

uint64_t lockedByte()
{
    platform::adviseHugePages(nullptr, 0);
    return platform::saveLockOffset;
}
#elif ONLY_OLD_NAME == 1
void drawInto(IMpDrawingContext* context);
#elif ONLY_OLD_NAME == 2
void drawWith(IMpCompositedDrawing* drawing);
#elif ONLY_OLD_NAME == 3
void adviseNothing()
{
    platform::adviseHugePages(nullptr, 0);
}
#endif
