#pragma once

#include <cstdint>

namespace gmpi
{
// Every interface operation answers one of these (signed 32-bit).
enum MpResult : int32_t
{
    MpResultOk = 0,
    MpResultFail = -1,
    MpResultUnsupported = -2,
};
} // namespace gmpi
