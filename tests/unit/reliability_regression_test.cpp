// Faults that the fuzzers (fuzz/) and the soak test found, kept as plain
// tests so the ordinary and sanitizer suites guard against their return.
// Each case names the input as the host or a file gave it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <mpsdk/gui/MpGuiPin.h>
#include "support/HeapInUse.h"
#include "support/ScriptedHost.h"
#include <mpsdk/dialogs/FilePicker.h>

using testing_host::DialogScript;

// receivePinValue(5, tag, 0, nullptr) on an int pin: a delivery of no bytes
// copied "0 bytes" from a null address, which is undefined behaviour. It
// copies nothing and keeps the value.
TEST(ReliabilityRegression, IntPinTakesZeroBytesWithoutAnAddress)
{
    MpGuiPin<int> pin;
    pin.value = 0x01020304;
    pin.storeRawValue(0, 0, nullptr);
    EXPECT_EQ(pin.value, 0x01020304);
}

// A host whose dialogs complete later, and a user who starts a new dialog
// while the last one is still open, again and again: each replaced dialog's
// completion handler was kept for the object's whole life, so memory grew
// with every replacement. A handler no host refers to any more is freed; one
// a host still holds stays callable.
TEST(ReliabilityRegression, DialogsReplacedWhileOpenDoNotAddUp)
{
    testing_host::ScriptedDialogProvider provider;
    FilePicker picker;
    int completions = 0;
    const auto openHeldDialog = [&] {
        provider.script(DialogScript::hold());
        ASSERT_TRUE(picker.create(provider, 0));
        picker.launch([&](int32_t) { ++completions; });
    };

    // One host keeps its reference on a replaced dialog's handler throughout.
    openHeldDialog();
    testing_host::ScriptedFilePicker* const keptOpen = &provider.lastPicker();

    const auto replaceOnce = [&] {
        testing_host::ScriptedFilePicker* const previous = &provider.lastPicker();
        openHeldDialog(); // releases the previous dialog, still open
        if (previous != keptOpen)
            previous->complete(gmpi::MpResultFail); // its late completion
    };
    // The held-open dialog still holds its completion, so it stays.
    const auto forgetFinished = [&] { provider.forgetFinished(); };

    for (int i = 0; i < 100; ++i)
        replaceOnce();
    forgetFinished();
    const testing_host::HeapMeasure before = testing_host::heapInUse();
    for (int i = 0; i < 2000; ++i)
    {
        replaceOnce();
        forgetFinished();
    }
    const testing_host::HeapMeasure after = testing_host::heapInUse();
    if (after.exact)
    {
        EXPECT_LE(after.bytes, before.bytes + 1024) << "from " << before.bytes << " to " << after.bytes;
    }

    // Replaced dialogs complete into nothing, the one held longest included.
    keptOpen->complete(0);
    EXPECT_EQ(completions, 0);
    provider.lastPicker().complete(0);
    EXPECT_EQ(completions, 1);
}
