#include <mpsdk/dialogs/MpCompletionHandler.h>

#include <utility>

#include <mpsdk/factory/HostCallGuard.h>

namespace gmpi_gui
{
MpCompletionHandler::MpCompletionHandler(Function&& function) noexcept
{
    completionFunction.swap(function);
}

void MP_STDCALL MpCompletionHandler::notifyCompletion(int32_t result) noexcept
{
    gmpi_sdk::guardHostCallNoResult([&] {
        // Run a copy: the function may start a new operation, which rearms
        // this handler and would otherwise destroy the function while it runs.
        const Function function = completionFunction;
        if (function)
            function(result);
    });
}

void MpCompletionHandler::rearm(Function&& function) noexcept
{
    Function previous;
    previous.swap(completionFunction);
    completionFunction.swap(function);
    resetReferenceCount();
}

void MpCompletionHandler::disarm() noexcept
{
    Function previous;
    previous.swap(completionFunction);
}
} // namespace gmpi_gui
