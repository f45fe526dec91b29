#pragma once

// The one guarded layer between the host and the module's code. No exception
// may cross into the host: every interface operation is declared noexcept,
// and each operation whose body can raise runs that body through one of
// these, which contain the exception and answer a failure. The window
// procedure of the windowed drawing base, called by the system on the host's
// behalf, goes through the same layer.
//
//   int32_t MP_STDCALL Gui::onPinUpdate(int32_t pin, int32_t tag) noexcept
//   {
//       return gmpi_sdk::guardHostCall([&] { return announcePinUpdate(pin, tag); });
//   }
//
// The object stays usable after a contained exception. The layer keeps the
// exception's text in the module's diagnostics (ModuleDiagnostics.h), where a
// host can read it; nothing is written anywhere.

#include <cstdint>

#include <mpsdk/factory/ModuleDiagnostics.h>
#include <mpsdk/interfaces/ResultCodes.h>

namespace gmpi_sdk
{
// Runs body; an exception answers onException instead.
template <class Result, class Body>
Result guardHostCallOr(Result onException, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        ModuleDiagnostics::record().noteCurrentException();
        return onException;
    }
}

// Runs body; an exception answers MpResultFail.
template <class Body>
int32_t guardHostCall(Body&& body) noexcept
{
    return guardHostCallOr(int32_t{gmpi::MpResultFail}, static_cast<Body&&>(body));
}

// For operations without a result: an exception is dropped.
template <class Body>
void guardHostCallNoResult(Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
        ModuleDiagnostics::record().noteCurrentException();
    }
}
} // namespace gmpi_sdk
