/*
 * Refuses to show a drawing object in a window: the call always throws HostError and writes
 * nothing to the stream.
 */
#include "rendering/ShowOnScreen.h"

#include "HostKit.h"
#include <mpsdk/host/HostError.h>

namespace module_host
{
int showOnScreen(const DrawingCommandLine&, std::ostream&)
{
    throw HostError("show: a windowed drawing object needs Windows; this module-host has no window to show it in "
                    "(module-host render draws composited objects)");
}
} // namespace module_host
