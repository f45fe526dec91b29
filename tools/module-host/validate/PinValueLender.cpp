#include "PinValueLender.h"

#include <cstring>

#include "Footprint.h"
#include "ModuleCalls.h"
#include "ModuleUnderTest.h"

namespace module_host::validate
{
int32_t PinValueLender::lend(GuiUnderTest& gui, int32_t index, int32_t tag, std::string_view bytes, size_t gap)
{
    guarded.unseal();
    Footprint::handedUnits(bytes); // a name the module may make a file by
    unsigned char* data = guarded.endingAtGuard(bytes.size() + gap);
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    const int32_t answer = gui.receivePinValue(index, tag, static_cast<int32_t>(bytes.size()), data);
    // The bytes are the host's, lent for the call: the module only reads them,
    written = !bytes.empty() && std::memcmp(data, bytes.data(), bytes.size()) != 0;
    // ... and only during the call.
    guarded.seal(bytes.size() + gap);
    calls.lent(data, bytes.size());
    return answer;
}

int32_t PinValueLender::lendCount(GuiUnderTest& gui, int32_t index, int32_t tag, int32_t count)
{
    guarded.unseal();
    written = false;
    return gui.receivePinValue(index, tag, count, guarded.endingAtGuard(0));
}
} // namespace module_host::validate
