#pragma once

// The host's side of the boundary: no exception may cross from the kit's
// objects into the module that calls them. Each operation of the host object,
// the file picker and the other objects the kit hands to a module runs its
// body through guardModuleCall, which contains an exception and answers a
// failure. The exception's text is kept in the kit's own record, where the
// host reads it (containedHostFailures()), never in the module's.
//
//   int32_t MP_STDCALL HostObject::setCapture() noexcept
//   {
//       return guardModuleCall([&] { ...; return int32_t{gmpi::MpResultOk}; });
//   }

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/ResultCodes.h>

namespace mpsdk::host
{
// What the kit's objects contained, for the whole process: how many
// exceptions, and the last one's text. Calls arrive on the host's thread,
// one at a time, as every call into the module does.
struct HostFailures
{
    int32_t count = 0;
    std::string lastText;
};

const HostFailures& containedHostFailures() noexcept;

// Inside a handler only: notes the exception being handled, by its text.
void noteHostFailure() noexcept;

// Runs body; an exception answers MpResultFail and is noted.
template <class Body>
int32_t guardModuleCall(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        noteHostFailure();
        return gmpi::MpResultFail;
    }
}
} // namespace mpsdk::host
