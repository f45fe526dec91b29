#pragma once

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/ResultCodes.h>

namespace mpsdk::host
{
// A result code as the messages show it: "-2 (MpResultUnsupported)".
inline std::string resultText(int32_t result)
{
    switch (result)
    {
    case gmpi::MpResultOk:
        return "0 (MpResultOk)";
    case gmpi::MpResultFail:
        return "-1 (MpResultFail)";
    case gmpi::MpResultUnsupported:
        return "-2 (MpResultUnsupported)";
    default:
        return std::to_string(result);
    }
}
} // namespace mpsdk::host
