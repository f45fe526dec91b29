#pragma once

// How the validator lends a value to receivePinValue, in every group: the
// bytes end where an inaccessible page begins, so a read past them faults at
// once; once the call returns they are sealed (unreadable) until the next
// value is lent, so a module that kept the pointer faults when it uses it in
// a later call. The parent is told which call each value was lent to, so that
// such a fault is named as one.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "IsolatedRun.h"

namespace mpsdk::host
{
class GuiObject;
}

namespace module_host::validate
{
using GuiUnderTest = mpsdk::host::GuiObject;
class ModuleCalls;

class PinValueLender
{
public:
    // Values of up to capacity bytes (and gap bytes after them).
    PinValueLender(ModuleCalls& calls, size_t capacity) : calls(calls), guarded(capacity) {}

    // receivePinValue(index, tag, the bytes) with the bytes ending gap bytes
    // before the inaccessible page (a gap places them at an address of the
    // caller's choosing); answers the module's answer.
    int32_t lend(GuiUnderTest& gui, int32_t index, int32_t tag, std::string_view bytes, size_t gap = 0);
    // receivePinValue with a count that no bytes stand behind (a negative
    // one): the address is where the inaccessible page begins.
    int32_t lendCount(GuiUnderTest& gui, int32_t index, int32_t tag, int32_t count);
    // Whether the module wrote into the bytes of the last lend.
    bool lastLendWritten() const { return written; }

private:
    ModuleCalls& calls;
    GuardedBytes guarded;
    bool written = false;
};
} // namespace module_host::validate
