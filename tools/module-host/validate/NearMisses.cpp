/*
 * Makes identifiers a module should not know, either by flipping one bit of a given one or by
 * drawing 16 bytes from the caller's generator.
 */
#include "NearMisses.h"

#include <cstring>

namespace module_host::validate
{
std::vector<gmpi::MpGuid> nearMisses(const gmpi::MpGuid& id, int level)
{
    std::vector<int> positions{0, 15};
    if (level >= 3)
    {
        positions.clear();
        for (int i = 0; i < 16; ++i)
            positions.push_back(i);
    }
    std::vector<gmpi::MpGuid> misses;
    for (const int position : positions)
    {
        unsigned char bytes[16];
        std::memcpy(bytes, &id, 16);
        // Flipping a bit changes the byte whatever it held (0x00 becomes 0x01, 0x01 becomes 0x00),
        // so a miss never equals id.
        bytes[position] ^= 0x01;
        gmpi::MpGuid miss;
        std::memcpy(&miss, bytes, 16);
        misses.push_back(miss);
    }
    return misses;
}

gmpi::MpGuid randomIdentifier(std::mt19937& random)
{
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    gmpi::MpGuid id;
    std::memcpy(&id, bytes, 16);
    return id;
}
} // namespace module_host::validate
