/*
 * Turns check results into text for a person and into a JUnit XML file. ConsoleReport prints a
 * line per result as it comes and, from the full list, a summary that puts first the failures that
 * made other checks skip. writeJUnitReport groups the same list and writes it in one go, throwing
 * HostError when the file can't be opened or written. Both count a warning as a pass.
 */
#include "ReportWriter.h"

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
// Works byte by byte, so UTF-8 sequences pass through unchanged. The cast to unsigned char matters
// for them: where char is signed, a byte such as 0xC3 would be negative, count as a control
// character and become a space.
std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters other than tab and line ends are not allowed in XML.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}
} // namespace

void ConsoleReport::line(const CheckResult& result)
{
    out << statusWord(result.status) << " [" << result.group << "] " << result.check;
    if (!result.detail.empty())
        out << ": " << result.detail;
    // Flushed line by line, so the results so far are visible even if the run stops early.
    out << '\n' << std::flush;
}

void ConsoleReport::summary(const std::vector<CheckResult>& results)
{
    // The failures, those others depend on first: one cause, one line.
    std::vector<std::pair<int, const CheckResult*>> failures;
    for (const CheckResult& result : results)
    {
        if (result.status != CheckStatus::Fail)
            continue;
        // The link between checks is the text of the skip's detail. Within a group it reads
        // depends on "name", from another group depends on "[group] name". Changing that wording
        // where skips are made would bring these counts to 0.
        const std::string inGroup = "depends on \"" + result.check + "\"";
        const std::string named = "depends on \"[" + result.group + "] " + result.check + "\"";
        int dependents = 0;
        for (const CheckResult& other : results)
            dependents += other.status == CheckStatus::Skip &&
                          ((other.group == result.group && other.detail.find(inGroup) != std::string::npos) ||
                           other.detail.find(named) != std::string::npos);
        failures.emplace_back(dependents, &result);
    }
    // Stable, so failures with equally many dependents stay in the order they ran.
    std::stable_sort(failures.begin(), failures.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [dependents, result] : failures)
    {
        out << (dependents > 0 ? "root cause: [" : "failed: [") << result->group << "] " << result->check;
        if (dependents > 0)
            out << " (" << dependents << (dependents == 1 ? " dependent check" : " dependent checks") << " skipped)";
        out << '\n';
    }
    int passed = 0, failed = 0, skipped = 0, warned = 0;
    for (const CheckResult& result : results)
    {
        switch (result.status)
        {
        case CheckStatus::Pass:
            ++passed;
            break;
        case CheckStatus::Warn:
            // A warning counts twice here, as passed and as warned, so passed, failed and skipped
            // still add up to the number of results.
            ++passed;
            ++warned;
            break;
        case CheckStatus::Fail:
            ++failed;
            break;
        case CheckStatus::Skip:
            ++skipped;
            break;
        }
    }
    if (warned > 0)
        out << warned << (warned == 1 ? " check" : " checks") << " passed with a warning\n";
    out << passed << " passed, " << failed << " failed";
    if (skipped > 0)
        out << ", " << skipped << " skipped";
    out << '\n' << std::flush;
}

void writeJUnitReport(const std::string& path, const std::string& suiteName, const std::vector<CheckResult>& results,
                      double seconds)
{
    std::map<std::string, std::vector<const CheckResult*>> byGroup;
    // The map sorts by name, so this list keeps the groups in order of first appearance. The test
    // for a new group has to come before byGroup[...], which creates the entry.
    std::vector<std::string> order;
    for (const CheckResult& result : results)
    {
        if (!byGroup.count(result.group))
            order.push_back(result.group);
        byGroup[result.group].push_back(&result);
    }
    int failures = 0, skipped = 0;
    for (const CheckResult& result : results)
    {
        failures += result.status == CheckStatus::Fail;
        skipped += result.status == CheckStatus::Skip;
    }

    // Binary mode keeps the line ends as \n on Windows too. An existing report is emptied on
    // opening.
    std::ofstream file(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
    if (!file)
        throw HostError("cannot write the JUnit report '" + path + "'");
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<testsuites name=\"" << xmlEscaped(suiteName) << "\" tests=\"" << results.size() << "\" failures=\""
         << failures << "\" skipped=\"" << skipped << "\" time=\"" << time << "\">\n";
    for (const std::string& group : order)
    {
        const auto& members = byGroup[group];
        // Counted again for each group, as every testsuite element carries its own numbers beside
        // the totals above.
        int groupFailures = 0, groupSkipped = 0;
        for (const CheckResult* result : members)
        {
            groupFailures += result->status == CheckStatus::Fail;
            groupSkipped += result->status == CheckStatus::Skip;
        }
        file << "  <testsuite name=\"" << xmlEscaped(group) << "\" tests=\"" << members.size() << "\" failures=\""
             << groupFailures << "\" skipped=\"" << groupSkipped << "\">\n";
        for (const CheckResult* result : members)
        {
            file << "    <testcase classname=\"validate." << xmlEscaped(group) << "\" name=\""
                 << xmlEscaped(result->check) << "\"";
            switch (result->status)
            {
            case CheckStatus::Pass:
                file << "/>\n";
                break;
            case CheckStatus::Fail:
                file << ">\n      <failure message=\"" << xmlEscaped(result->detail) << "\"/>\n    </testcase>\n";
                break;
            case CheckStatus::Skip:
                file << ">\n      <skipped message=\"" << xmlEscaped(result->detail) << "\"/>\n    </testcase>\n";
                break;
            // Has neither a failure nor a skipped element, so readers of the report take it as
            // passed; the warning travels as the test's output.
            case CheckStatus::Warn:
                file << ">\n      <system-out>warning: " << xmlEscaped(result->detail)
                     << "</system-out>\n    </testcase>\n";
                break;
            }
        }
        file << "  </testsuite>\n";
    }
    file << "</testsuites>\n";
    // Buffered text may reach the disk only now, so a full disk might not show before this.
    // Without the flush, the test below could pass and the error be lost when the stream closes.
    file.flush();
    if (!file)
        throw HostError("cannot write the JUnit report '" + path + "'");
}
} // namespace module_host::validate
