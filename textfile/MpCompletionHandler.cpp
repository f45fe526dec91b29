/*
 * Passes the host's completion result on to a function object that the owner swaps in and out
 * between operations. rearm sets the function and the count for one operation, notifyCompletion
 * runs the function, and disarm empties it; the count only records references.
 */
#include "MpCompletionHandler.h"

#include <utility>

#include "factory/HostCallGuard.h"
#include "factory/InterfaceQuery.h"

namespace gmpi_gui
{
MpCompletionHandler::MpCompletionHandler(Function&& function) noexcept
{
    completionFunction.swap(function);
}

int32_t MP_STDCALL MpCompletionHandler::queryInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    return gmpi_sdk::answerQuery<gmpi_sdk::Answers<MP_IID_COMPLETION_CALLBACK, ICompletionCallback>,
                                 gmpi_sdk::Answers<gmpi::MP_IID_UNKNOWN, ICompletionCallback>>(this, iid,
                                                                                                returnInterface);
}

int32_t MP_STDCALL MpCompletionHandler::addRef()
{
    return ++referenceCount;
}

int32_t MP_STDCALL MpCompletionHandler::release()
{
    if (referenceCount > 0)
        --referenceCount;
    return referenceCount;
}

void MP_STDCALL MpCompletionHandler::notifyCompletion(int32_t result)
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
    // The old function moves into a local, so whatever it captured is destroyed only on return,
    // when the new function and the count of 1 are already in place. The caller's object ends up
    // empty.
    Function previous;
    previous.swap(completionFunction);
    completionFunction.swap(function);
    referenceCount = 1;
}

void MpCompletionHandler::disarm() noexcept
{
    Function previous;
    previous.swap(completionFunction);
}
} // namespace gmpi_gui
