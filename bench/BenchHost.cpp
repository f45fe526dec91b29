/*
 * Records pin writes in a small table and serves dialog requests from one built-in picker, which
 * completes immediately and then hands over a preset path.
 */
#include "BenchHost.h"

#include <mpsdk/host/HostFilePicker.h>
#include <mpsdk/interfaces/Interfaces.h>

namespace bench
{
int32_t MP_STDCALL BenchFilePicker::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    return mpsdk::host::queryFileDialog(*this, iid, returnInterface);
}

int32_t MP_STDCALL BenchFilePicker::showDialog(gmpi_gui::ICompletionCallback* completion) noexcept
{
    // Runs before showDialog returns, so chosenPath must already be set.
    completion->notifyCompletion(gmpi::MpResultOk);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL BenchFilePicker::getChosenPath(gmpi::IString* returnPath) noexcept
{
    return returnPath->setBytes(chosenPath.data(), static_cast<int32_t>(chosenPath.size()));
}

int32_t MP_STDCALL BenchHost::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    // Other pins are ignored yet still report success; a third write to pin 2 turns count 2 into
    // 3.
    if (pinIndex >= 0 && pinIndex < 8)
        sent[pinIndex] = {data, size, sent[pinIndex].count + 1};
    return gmpi::MpResultOk;
}

// Each call returns the same member, so the pointer is valid only while this host lives.
int32_t MP_STDCALL BenchHost::newFileDialog(int32_t, IMpFilePicker** returnFileDialog) noexcept
{
    *returnFileDialog = &picker;
    return gmpi::MpResultOk;
}
} // namespace bench
