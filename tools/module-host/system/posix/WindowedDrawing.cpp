#include "validate/WindowedDrawing.h"

namespace module_host::validate
{
std::unique_ptr<WindowedDrawing> windowedDrawing(ModuleCalls&, ClassUnderTest&, gmpi::IMpUnknown*, std::string& whyNot)
{
    whyNot = "it answers IMpGraphicsWinGdi, but there are no Win32 windows here to open its child window in: its "
             "window is checked on Windows";
    return nullptr;
}
} // namespace module_host::validate
