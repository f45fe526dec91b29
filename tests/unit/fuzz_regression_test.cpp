// Inputs the fuzzers (fuzz/) found to fault, kept as plain tests so the
// ordinary and sanitizer suites guard against their return. Each case names
// the input as the host or file gave it.

#include <gtest/gtest.h>

#include <cstdint>

#include "gui/MpGuiPin.h"

// receivePinValue(5, tag, 0, nullptr) on an int pin: a delivery of no bytes
// copied "0 bytes" from a null address, which is undefined behaviour. It
// copies nothing and keeps the value.
TEST(FuzzRegression, IntPinTakesZeroBytesWithoutAnAddress)
{
    MpGuiPin<int> pin;
    pin.value = 0x01020304;
    pin.storeRawValue(0, 0, nullptr);
    EXPECT_EQ(pin.value, 0x01020304);
}
