// Large pages on Windows need a privilege a plug-in cannot count on, and
// memory the heap hands out cannot be changed to them afterwards: the advice
// does nothing here.

#include <mpsdk/memory/MemoryAdvice.h>

namespace gmpi_sdk::platform
{
void adviseHugePages(void*, std::size_t) noexcept
{
}
} // namespace gmpi_sdk::platform
