// A small module on the framework's windowed base, for the validator's
// windowed drawing checks: class "Validate-Windowed" (sub-type 2) paints its
// window one colour, takes the mouse capture when the left button is pressed
// in it and gives it back when the button is released.
//
// Built as it is, it keeps every rule; built with one WINDOWED_... definition
// it breaks exactly one:
//   WINDOWED_KEEPS_CAPTURE        the release never gives the capture back
//   WINDOWED_LEAVES_WINDOW_OPEN   its destroyChildWindow closes nothing
//   WINDOWED_TOP_LEVEL            it opens a top-level window, not a child
//   WINDOWED_IGNORES_BOUNDS       its window sits at (0, 0) 100x100 whatever
//                                 rectangle the host gave
//   WINDOWED_KEEPS_CLASS          the last window closed leaves the window
//                                 class registered
//   WINDOWED_OPEN_AFTER_RELEASE   its destroyChildWindow closes nothing, and
//                                 its last release forgets the window instead
//                                 of closing it: the window outlives the object

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/gfx/SeGuiWindowsGfxBase.h>

namespace
{
class WindowedGui final : public SeGuiWindowsGfxBase
{
#if defined(WINDOWED_LEAVES_WINDOW_OPEN) || defined(WINDOWED_OPEN_AFTER_RELEASE)
public:
    // IMpGraphicsWinGdi is answered with a front of the object's own whose
    // destroyChildWindow does nothing.
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        if (returnInterface && iid == gmpi::MP_IID_GRAPHICS_WIN_GDI)
        {
            *returnInterface = static_cast<IMpGraphicsWinGdi*>(&front);
            front.addRef();
            return gmpi::MpResultOk;
        }
        return SeGuiWindowsGfxBase::queryInterface(iid, returnInterface);
    }

private:
    class Front final : public IMpGraphicsWinGdi
    {
    public:
        explicit Front(WindowedGui& object) : owner(object) {}
        int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
        {
            return owner.queryInterface(iid, returnInterface);
        }
        int32_t MP_STDCALL addRef() noexcept override { return whole().addRef(); }
        int32_t MP_STDCALL release() noexcept override { return whole().release(); }
        int32_t MP_STDCALL desiredSize(MpSize suggested, MpSize* returnSize) noexcept override
        {
            return whole().desiredSize(suggested, returnSize);
        }
        int32_t MP_STDCALL setBounds(MpRect bounds) noexcept override { return whole().setBounds(bounds); }
        int32_t MP_STDCALL createChildWindow(HWND parentWindow, HWND* returnWindow) noexcept override
        {
            return whole().createChildWindow(parentWindow, returnWindow);
        }
        int32_t MP_STDCALL destroyChildWindow() noexcept override { return gmpi::MpResultOk; }

    private:
        IMpGraphicsWinGdi& whole() { return owner; }
        WindowedGui& owner;
    };
    Front front{*this};
#endif

#if defined(WINDOWED_OPEN_AFTER_RELEASE)
public:
    // The window stops naming the object (its messages reach no deleted
    // object) and is forgotten: the base's destructor finds none to close.
    ~WindowedGui() override
    {
        if (windowHandle != nullptr)
            SetWindowLongPtrW(windowHandle, GWLP_USERDATA, 0);
        windowHandle = nullptr;
    }
#endif

protected:
    int32_t onPaint(HDC deviceContext) override
    {
        RECT client{};
        GetClientRect(windowHandle, &client);
        FillRect(deviceContext, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        return 0;
    }

    int32_t onLeftButtonDown(uint32_t, MpPoint) override
    {
        captureMouse();
        return 0;
    }

    int32_t onLeftButtonUp(uint32_t, MpPoint) override
    {
#if !defined(WINDOWED_KEEPS_CAPTURE)
        if (hasMouseCapture())
            releaseMouseCapture();
#endif
        return 0;
    }

#if defined(WINDOWED_TOP_LEVEL)
    void windowStyles(uint32_t& style, uint32_t&) override
    {
        style = WS_POPUP; // hidden: a shown one only slows the run
    }
#endif

#if defined(WINDOWED_KEEPS_CLASS)
    int32_t unregisterWindowClass() override
    {
        return 0;
    }
#endif

#if defined(WINDOWED_IGNORES_BOUNDS)
    void boundsChanged() override
    {
        bounds = MpRect{};
        bounds.bottom = 100;
        bounds.right = 100;
    }
#endif
};

gmpi::IMpUnknown* createWindowedGui()
{
    return static_cast<gmpi::IMpUserInterface*>(new WindowedGui());
}

const gmpi_sdk::ClassRegistration registration{2, u"Validate-Windowed", &createWindowedGui};
} // namespace
