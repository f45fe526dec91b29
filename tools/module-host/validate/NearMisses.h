#pragma once

// Identifiers that differ from a real one in a single byte, and made-up ones
// from the seed: what a module must refuse.

#include <cstdint>
#include <random>
#include <vector>

#include <mpsdk/interfaces/MpGuid.h>

namespace module_host::validate
{
// One byte changed: the first and the last at level 1 and 2, every byte at 3.
std::vector<gmpi::MpGuid> nearMisses(const gmpi::MpGuid& id, int level);
gmpi::MpGuid randomIdentifier(std::mt19937& random);
} // namespace module_host::validate
