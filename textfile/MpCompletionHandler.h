#pragma once

// The module's completion callback for asynchronous host operations (file
// dialogs): wraps a function object that the host's notifyCompletion runs.
//
// The handler is a member of the object that launches the operation, never a
// separate allocation, so release never frees it: the count stops at 0 and
// the handler stays usable until its owner ends.

#include <cstdint>
#include <functional>

#include "../factory/HostInterfaces.h"

namespace gmpi_gui
{
class MpCompletionHandler : public ICompletionCallback
{
public:
    using Function = std::function<void(int32_t result)>;

    MpCompletionHandler() = default;
    // Takes the function over, leaving the source empty; the count is 1.
    explicit MpCompletionHandler(Function&& function) noexcept;
    virtual ~MpCompletionHandler() = default;

    MpCompletionHandler(const MpCompletionHandler&) = delete;
    MpCompletionHandler& operator=(const MpCompletionHandler&) = delete;

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t MP_STDCALL addRef() override;
    // Counts down to 0 and stays there; never destroys the handler.
    int32_t MP_STDCALL release() override;
    // Runs the function with the result; an exception stops here.
    void MP_STDCALL notifyCompletion(int32_t result) override;

    // Replaces the function (the previous one is dropped) and sets the count
    // to 1, ready to be handed to the host for a new operation.
    void rearm(Function&& function) noexcept;
    // Drops the function: later completions do nothing.
    void disarm() noexcept;

    bool hasFunction() const { return static_cast<bool>(completionFunction); }
    int32_t currentReferenceCount() const { return referenceCount; }

private:
    Function completionFunction;
    int32_t referenceCount = 1;
};
} // namespace gmpi_gui
