#pragma once

#include <cstdint>

namespace gmpi
{
// A 16-byte interface identifier in the Windows GUID layout: a 32-bit field,
// two 16-bit fields (all little-endian in memory on the targets we build for),
// then eight single bytes.
struct MpGuid
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

static_assert(sizeof(MpGuid) == 16, "an identifier is exactly 16 bytes");

// Identifiers are equal when all 16 bytes are equal.
constexpr bool operator==(const MpGuid& a, const MpGuid& b) noexcept
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}
} // namespace gmpi
