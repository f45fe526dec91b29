#pragma once

// Every interface identifier the module's interface knows, with its name, so
// the host can ask an object which of them it answers.

#include <span>
#include <string>
#include <vector>

#include <mpsdk/interfaces/MpGuid.h>

namespace module_host
{
struct KnownInterface
{
    const char* name;
    const gmpi::MpGuid* id;
};

std::span<const KnownInterface> knownInterfaces();

// The registry form: {9A7904B7-7F7F-4D61-B558-C1A6695BB638}.
std::string registryForm(const gmpi::MpGuid& id);
} // namespace module_host

namespace gmpi
{
class IMpUnknown;
}

namespace module_host
{
// The known interfaces the object answers, asked one by one; every reference
// a successful query adds is given back at once.
std::vector<KnownInterface> interfacesAnsweredBy(gmpi::IMpUnknown* object);
} // namespace module_host
