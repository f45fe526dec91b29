/*
 * Builds a pin's fallback name from its index alone.
 */
#include <mpsdk/factory/ClassDescription.h>

namespace gmpi_sdk
{
std::string defaultPinName(int32_t index)
{
    // The index is not range-checked: -1 gives "pin -1".
    return "pin " + std::to_string(index);
}
} // namespace gmpi_sdk
