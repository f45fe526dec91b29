#pragma once

// What ToolRun.cpp takes from the platform's half of the seam.

#include <filesystem>

namespace module_host_tests
{
// A fresh folder of the system's temporary folder, for this user only.
std::filesystem::path makeTemporaryFolder();
} // namespace module_host_tests
