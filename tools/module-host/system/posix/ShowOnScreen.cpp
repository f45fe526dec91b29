#include "rendering/ShowOnScreen.h"

#include "HostKit.h"
#include <mpsdk/host/HostError.h>

namespace module_host
{
// Built where GTK 3 or Cairo is absent; with them, the workbench
// (workbench/gtk/ShowInWorkbench.cpp) takes this place.
int showOnScreen(const DrawingCommandLine&, std::ostream&)
{
    throw HostError("show: this build of module-host has no window to show the object in: show needs GTK 3 and Cairo "
                    "(Debian's libgtk-3-dev and libcairo2-dev) when module-host is built");
}
} // namespace module_host
