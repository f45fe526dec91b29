#include <mpsdk/host/ModuleCallGuard.h>

#include <exception>
#include <limits>

namespace mpsdk::host
{
namespace
{
HostFailures& failures() noexcept
{
    static HostFailures record;
    return record;
}

void keep(const char* text) noexcept
{
    HostFailures& record = failures();
    if (record.count < std::numeric_limits<int32_t>::max())
        ++record.count;
    try
    {
        record.lastText = text;
    }
    catch (...)
    {
        // No room for the text: the count still says that one was contained.
        record.lastText.clear();
    }
}
} // namespace

const HostFailures& containedHostFailures() noexcept
{
    return failures();
}

void noteHostFailure() noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception& error)
    {
        keep(error.what());
    }
    catch (const char* text)
    {
        keep(text != nullptr ? text : "an exception carrying a null text");
    }
    catch (...)
    {
        keep("an exception carrying no text");
    }
}
} // namespace mpsdk::host
