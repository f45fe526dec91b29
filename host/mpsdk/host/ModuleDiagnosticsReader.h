#pragma once

// What a module tells of its own mistakes, read through the factory's
// optional gmpi::IMpModuleDiagnostics: its registration problems and its
// contained failures. A module that does not answer the interface tells
// nothing, and every answer here is empty.

#include <cstdint>
#include <string>
#include <vector>

namespace gmpi
{
class IMpUnknown;
class IMpModuleDiagnostics;
class IMpModuleDiagnostics2;
} // namespace gmpi

namespace mpsdk::host
{
class ModuleDiagnosticsReader
{
public:
    // Asks factory (any of its tables) for the interface; holds the reference
    // it answers until destroyed. factory must outlive the reader. A factory
    // that answers any identifier is not read.
    explicit ModuleDiagnosticsReader(gmpi::IMpUnknown* factory);
    ~ModuleDiagnosticsReader();
    ModuleDiagnosticsReader(const ModuleDiagnosticsReader&) = delete;
    ModuleDiagnosticsReader& operator=(const ModuleDiagnosticsReader&) = delete;

    bool available() const { return diagnostics != nullptr; }
    std::vector<std::string> registrationProblems() const;
    int32_t failureCount() const;
    std::string lastFailure() const;

    // The messages the module's developer left (gmpi::IMpModuleDiagnostics2):
    // how many since load, and the texts of those from number first on that
    // are still kept. Nothing from a module without the interface.
    int32_t messageCount() const;
    std::vector<std::string> messagesFrom(int32_t first) const;

private:
    gmpi::IMpModuleDiagnostics* diagnostics = nullptr;
    gmpi::IMpModuleDiagnostics2* diagnostics2 = nullptr;
};
} // namespace mpsdk::host
