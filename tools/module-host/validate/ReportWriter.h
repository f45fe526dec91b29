#pragma once

// The results as people and CI systems read them: one console line per
// check with a closing count, and a JUnit XML report.

#include <ostream>
#include <string>
#include <vector>

#include "CheckResult.h"

namespace module_host::validate
{
class ConsoleReport
{
public:
    explicit ConsoleReport(std::ostream& out) : out(out) {}

    void line(const CheckResult& result);
    // The closing count: "N passed, N failed" (", N skipped" when any were).
    void summary(const std::vector<CheckResult>& results);

private:
    std::ostream& out;
};

// Throws HostError when the file cannot be written.
void writeJUnitReport(const std::string& path, const std::string& suiteName, const std::vector<CheckResult>& results,
                      double seconds);
} // namespace module_host::validate
