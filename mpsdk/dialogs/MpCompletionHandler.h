#pragma once

// The module's completion callback for asynchronous host operations (file
// dialogs): wraps a function object that the host's notifyCompletion runs.
//
// The handler is a member of the object that launches the operation, never a
// separate allocation, so it is counted with the helper's variant that never
// frees: release stops the count at 0 and the handler stays usable until its
// owner ends.

#include <cstdint>
#include <functional>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

namespace gmpi_gui
{
// Answers gmpi_gui::ICompletionCallback and gmpi::IMpUnknown with its one
// table.
class MpCompletionHandler
    : public gmpi_sdk::Counted<gmpi_sdk::Implements<gmpi_sdk::Directly<ICompletionCallback>,
                                                    gmpi_sdk::Indirectly<gmpi::IMpUnknown>>,
                               gmpi_sdk::LastRelease::keepsObject>
{
public:
    using Function = std::function<void(int32_t result)>;

    MpCompletionHandler() = default;
    // Takes the function over, leaving the source empty; the count is 1.
    explicit MpCompletionHandler(Function&& function) noexcept;

    // Runs the function with the result; an exception stops here.
    void MP_STDCALL notifyCompletion(int32_t result) noexcept override;

    // Replaces the function (the previous one is dropped) and sets the count
    // to 1, ready to be handed to the host for a new operation.
    void rearm(Function&& function) noexcept;
    // Drops the function: later completions do nothing.
    void disarm() noexcept;

    bool hasFunction() const { return static_cast<bool>(completionFunction); }

private:
    Function completionFunction;
};
} // namespace gmpi_gui
