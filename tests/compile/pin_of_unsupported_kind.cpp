// Must not compile: a pin of a kind the framework does not have. The test
// expects MpGuiPin's message naming the kinds that exist.

#include <mpsdk/gui/MpGuiPin.h>

MpGuiPin<float> pinOfNoKind;
