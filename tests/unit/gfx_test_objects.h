#pragma once

// A host offering the graphics host interfaces, and drawing objects built on
// the windowed and composited bases that record what reaches them; shared by
// the drawing base tests.

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/gfx/MpGuiWindowsGfxBase.h>
#include <mpsdk/gfx/SeGuiCompositedGfxBase.h>
#include <mpsdk/gfx/SeGuiWindowsGfxBase.h>
#include "support/TableCall.h"
#include "support/TablePositions.h"

namespace gfx_test
{
// Answers each interface it is told to offer, every query with queryAnswer,
// and records the identifiers asked in order. Its composited-host side
// records the requests and answers with chosen codes.
class GraphicsHost final : public IMpUiHost,
                           public IMpCompositedGfxHost,
                           public IMpWindowGfxHost,
                           public IMpWindowGfxHost2
{
public:
    bool offersUiHost = true;
    bool offersCompositedHost = true;
    bool offersWindowHost = true;
    bool offersWindowHost2 = true;
    int32_t queryAnswer = gmpi::MpResultOk;
    std::vector<gmpi::MpGuid> queries;

    // Composited host side.
    std::vector<const MpRect*> invalidations;
    int32_t captured = 0;
    int captureCalls = 0;
    int releaseCalls = 0;
    int32_t answer = 7; // what the composited host operations answer

    gmpi::IMpUnknown* object() { return static_cast<IMpUiHost*>(this); }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override
    {
        queries.push_back(iid);
        *returnInterface = nullptr;
        if (offersUiHost && iid == gmpi::MP_IID_UI_HOST)
            *returnInterface = static_cast<IMpUiHost*>(this);
        if (offersCompositedHost && iid == gmpi::MP_IID_COMPOSITED_GFX_HOST)
            *returnInterface = static_cast<IMpCompositedGfxHost*>(this);
        if (offersWindowHost && iid == gmpi::MP_IID_WINDOW_GFX_HOST)
            *returnInterface = static_cast<IMpWindowGfxHost*>(this);
        if (offersWindowHost2 && iid == gmpi::MP_IID_WINDOW_GFX_HOST2)
            *returnInterface = static_cast<IMpWindowGfxHost2*>(this);
        return queryAnswer;
    }
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }

    int32_t MP_STDCALL writePinValue(int32_t, int32_t, const void*, int32_t) noexcept override { return gmpi::MpResultOk; }

    int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept override
    {
        invalidations.push_back(rect);
        return answer;
    }
    int32_t MP_STDCALL getCapture(int32_t* isCaptured) noexcept override
    {
        *isCaptured = captured;
        return answer;
    }
    int32_t MP_STDCALL setCapture() noexcept override
    {
        ++captureCalls;
        return answer;
    }
    int32_t MP_STDCALL releaseCapture() noexcept override
    {
        ++releaseCalls;
        return answer;
    }
};

// One call of a window handler.
struct HandlerCall
{
    enum Kind
    {
        paint,
        leftButtonDown,
        leftButtonUp,
        mouseMove,
        timer,
    };
    Kind kind;
    uint32_t flags = 0;
    MpPoint point;
    HDC deviceContext = nullptr;
};

// A drawing object on a windowed base (MpGuiWindowsGfxBase or
// SeGuiWindowsGfxBase) that records its handlers and class registrations and
// lets a test change its window styles and class description.
template <class Base>
class WindowGui final : public Base
{
public:
    explicit WindowGui(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~WindowGui() override
    {
        if (destroyed)
            ++*destroyed;
    }

    using Base::bounds;
    using Base::captureMouse;
    using Base::connectHost;
    using Base::handleWindowMessage;
    using Base::hasMouseCapture;
    using Base::invalidate;
    using Base::releaseMouseCapture;
    using Base::windowHandle;
    using Base::windowHost;
    int32_t count() const { return this->currentReferenceCount(); }
    IMpUiHost* uiHost() const { return this->host; }

    std::vector<HandlerCall> calls;
    std::function<void()> reaction; // runs inside every handler; may throw
    std::function<void(uint32_t&, uint32_t&)> styles;
    UINT classStyle = 0; // when not 0, replaces the base's class style
    int registrations = 0;
    int unregistrations = 0;

    IMpWindowGfxHost2* secondWindowHost() const
        requires std::is_base_of_v<SeGuiWindowsGfxBase, Base>
    {
        return this->windowHost2;
    }

protected:
    int32_t describeWindowClass(WNDCLASSEXW& windowClass) override
    {
        const int32_t result = Base::describeWindowClass(windowClass);
        if (classStyle != 0)
            windowClass.style = classStyle;
        return result;
    }
    void windowStyles(uint32_t& style, uint32_t& extendedStyle) override
    {
        if (styles)
            styles(style, extendedStyle);
        else
            Base::windowStyles(style, extendedStyle);
    }
    int32_t registerWindowClass() override
    {
        ++registrations;
        return Base::registerWindowClass();
    }
    int32_t unregisterWindowClass() override
    {
        ++unregistrations;
        return Base::unregisterWindowClass();
    }

    int32_t onPaint(HDC deviceContext) override { return record({HandlerCall::paint, 0, {}, deviceContext}); }
    int32_t onLeftButtonDown(uint32_t flags, MpPoint point) override
    {
        return record({HandlerCall::leftButtonDown, flags, point, nullptr});
    }
    int32_t onLeftButtonUp(uint32_t flags, MpPoint point) override
    {
        return record({HandlerCall::leftButtonUp, flags, point, nullptr});
    }
    int32_t onMouseMove(uint32_t flags, MpPoint point) override
    {
        return record({HandlerCall::mouseMove, flags, point, nullptr});
    }
    int32_t onTimer() override { return record({HandlerCall::timer, 0, {}, nullptr}); }

private:
    int32_t record(HandlerCall call)
    {
        calls.push_back(call);
        if (reaction)
            reaction();
        return 0;
    }

    int* destroyed;
};

using LegacyWindowGui = WindowGui<MpGuiWindowsGfxBase>;
using ModernWindowGui = WindowGui<SeGuiWindowsGfxBase>;

class CompositedGui final : public SeGuiCompositedGfxBase
{
public:
    explicit CompositedGui(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~CompositedGui() override
    {
        if (destroyed)
            ++*destroyed;
    }

    using SeGuiCompositedGfxBase::bounds;
    using SeGuiCompositedGfxBase::captureMouse;
    using SeGuiCompositedGfxBase::compositedHost;
    using SeGuiCompositedGfxBase::connectHost;
    using SeGuiCompositedGfxBase::hasMouseCapture;
    using SeGuiCompositedGfxBase::invalidate;
    using SeGuiCompositedGfxBase::releaseMouseCapture;
    int32_t count() const { return currentReferenceCount(); }
    IMpUiHost* uiHost() const { return host; }

private:
    int* destroyed;
};

// The text of the exception a failed hand-over raises, or "" when it raised
// none (or something else).
template <class Gui>
std::string handOverFailure(Gui& gui, gmpi::IMpUnknown* hostObject)
{
    try
    {
        gui.connectHost(hostObject);
    }
    catch (const char* text)
    {
        return text;
    }
    catch (...)
    {
        return "<other exception>";
    }
    return "";
}

// A host's attempt to open a window: the answer and the handle it was given.
struct WindowRequest
{
    int32_t answer;
    HWND window;
};

// Sets the rectangle and asks for the child window through the
// IMpGraphicsWinGdi table, as a host does.
template <class Gui>
WindowRequest requestWindow(Gui& gui, HWND parent, MpRect rect = {10, 110, 20, 220})
{
    namespace at = testing_host::positions::graphicsWinGdi;
    void* table = static_cast<IMpGraphicsWinGdi*>(&gui);
    testing_host::callAt<int32_t>(table, at::setBounds, rect);
    HWND window = reinterpret_cast<HWND>(0x1); // must be overwritten
    const int32_t answer = testing_host::callAt<int32_t>(table, at::createChildWindow, parent, &window);
    return {answer, window};
}

// Opens the child window, expecting success.
template <class Gui>
HWND open(Gui& gui, HWND parent, MpRect rect = {10, 110, 20, 220})
{
    const WindowRequest request = requestWindow(gui, parent, rect);
    EXPECT_EQ(request.answer, gmpi::MpResultOk);
    return request.window;
}

// A second request while the object's window is open: refused with a null
// handle, and the first window stays the object's.
template <class Gui>
void expectSecondWindowRefused(Gui& gui, HWND parent, HWND first)
{
    const WindowRequest second = requestWindow(gui, parent, {0, 50, 0, 50});
    EXPECT_EQ(second.answer, gmpi::MpResultFail);
    EXPECT_EQ(second.window, nullptr);
    EXPECT_EQ(gui.windowHandle, first);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 1);
    EXPECT_EQ(gui.count(), 1);
}

// A child window without a parent, which the system refuses to create, asked
// for by an object while no window is open anywhere: the request fails and
// counts nothing, and the class registered for it alone goes again.
template <class Gui>
void expectRefusedWindowCountsNothing(Gui& gui)
{
    gui.styles = [](uint32_t& style, uint32_t&) { style = WS_CHILD | WS_VISIBLE; };
    const WindowRequest refused = requestWindow(gui, nullptr);
    gui.styles = nullptr;
    EXPECT_EQ(refused.answer, gmpi::MpResultFail);
    EXPECT_EQ(refused.window, nullptr);
    EXPECT_EQ(gui.windowHandle, nullptr);
    EXPECT_EQ(MpGuiWindowsGfxBase::openWindows(), 0);
    EXPECT_EQ(gui.registrations, 1);
    EXPECT_EQ(gui.unregistrations, 1);
}

// Closes the child window.
template <class Gui>
int32_t close(Gui& gui)
{
    return testing_host::callAt<int32_t>(static_cast<IMpGraphicsWinGdi*>(&gui),
                                         testing_host::positions::graphicsWinGdi::destroyChildWindow);
}

} // namespace gfx_test
