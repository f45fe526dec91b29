#pragma once

// The drawing checks of an object that opens a child window of its own
// (IMpGraphicsWinGdi): its size asked, its window opened at its rectangle
// inside a hidden parent window the validator owns, painted, pressed,
// dragged and released, closed twice, two objects' windows side by side, and
// nothing of the module's left on the thread once all are released.
//
// Win32 windows exist on Windows only (system/windows/WindowedDrawing.cpp);
// elsewhere (system/posix/WindowedDrawing.cpp) none can be opened and the
// windowed checks are skipped.

#include <memory>
#include <string>

namespace gmpi
{
class IMpUnknown;
}

namespace module_host::validate
{
class Check;
class ClassUnderTest;
class ModuleCalls;

class WindowedDrawing
{
public:
    virtual ~WindowedDrawing() = default;

    // desiredSize for suggestions of every shape; a null out pointer from
    // level 2 on.
    virtual void size(Check& check, int level) = 0;
    // setBounds, then createChildWindow into the parent; answers whether a
    // window is open afterwards.
    virtual bool opens(Check& check) = 0;
    // The open window painted, pressed, dragged and released.
    virtual void messages(Check& check) = 0;
    // destroyChildWindow, twice.
    virtual void closes(Check& check) = 0;
    // Two more objects of the class, each with a window; closed one after the
    // other and released.
    virtual void twoObjects(Check& check) = 0;
    // After the object's last release: what of the module is left on the
    // thread (its windows, its window class), empty for nothing.
    virtual std::string leftBehind() = 0;
};

// The windowed checks of the object whose IMpGraphicsWinGdi is graphics
// (borrowed: the caller gives its reference back before the object's last
// release); null, with why in whyNot, where no window can be opened.
std::unique_ptr<WindowedDrawing> windowedDrawing(ModuleCalls& calls, ClassUnderTest& tested,
                                                 gmpi::IMpUnknown* graphics, std::string& whyNot);
} // namespace module_host::validate
