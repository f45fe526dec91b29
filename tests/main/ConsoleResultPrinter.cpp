/*
 * Prints googletest's events as lines on standard output while the tests run. Googletest calls the
 * event methods in the order iteration start, then start, results and end for each test, then
 * iteration end. Nothing is collected on the way: the closing lists are read back from the
 * UnitTest object, which keeps the result of each test. The one piece of state is the brief flag,
 * fixed at construction, which silences the lines about tests that start or pass.
 */
#include "ConsoleResultPrinter.h"

#include <iostream>
#include <string>
#include <vector>

namespace
{
// Every line goes out at once: a program that ends early keeps what it said.
template <class... Parts>
void say(const Parts&... parts)
{
    (std::cout << ... << parts) << std::endl;
}

// Adds the parameter's printed value for value-parameterized tests, as in "Sizes/Grid.Fits/0,
// where GetParam() = 3"; value_param() is null for other tests. Used for failures, where the value
// helps to repeat the case.
std::string fullName(const ::testing::TestInfo& test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    if (test.value_param() != nullptr)
        name += std::string(", where GetParam() = ") + test.value_param();
    return name;
}

// The outcome is a pointer to a TestResult query such as Failed or Skipped, so one walk over
// suites and tests serves both lists. The returned pointers belong to googletest and must not be
// deleted.
std::vector<const ::testing::TestInfo*> testsWhere(const ::testing::UnitTest& unitTest,
                                                   bool (::testing::TestResult::*outcome)() const)
{
    std::vector<const ::testing::TestInfo*> found;
    for (int s = 0; s < unitTest.total_test_suite_count(); ++s)
    {
        const ::testing::TestSuite& suite = *unitTest.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            // A test the filter left out still has a TestInfo, so should_run() keeps the lists to
            // tests that took part.
            if (test.should_run() && (test.result()->*outcome)())
                found.push_back(&test);
        }
    }
    return found;
}

// "1 test", "2 tests"
std::string count(std::size_t n, const char* one)
{
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}
} // namespace

void ConsoleResultPrinter::replaceDefaultPrinter()
{
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // Release hands ownership back to the caller, hence the delete; Append then takes ownership of
    // the new printer. Without the removal both printers would report each event.
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new ConsoleResultPrinter(GTEST_FLAG_GET(brief)));
}

void ConsoleResultPrinter::OnTestIterationStart(const ::testing::UnitTest& unitTest, int)
{
    if (!brief)
        say("[==========] Running ", count(unitTest.test_to_run_count(), "test"), " from ",
            count(unitTest.test_suite_to_run_count(), "test suite"), ".");
}

void ConsoleResultPrinter::OnTestStart(const ::testing::TestInfo& test)
{
    if (!brief)
        say("[ RUN      ] ", test.test_suite_name(), ".", test.name());
}

void ConsoleResultPrinter::OnTestPartResult(const ::testing::TestPartResult& result)
{
    // SUCCEED() and the like produce parts too; only failures and skips are worth a line.
    if (result.type() == ::testing::TestPartResult::kSuccess)
        return;
    const char* kind = result.skipped() ? "Skipped" : "Failure";
    if (result.file_name() != nullptr)
        say(result.file_name(), ":", result.line_number(), ": ", kind, "\n", result.message());
    else
        say(kind, "\n", result.message());
}

void ConsoleResultPrinter::OnTestEnd(const ::testing::TestInfo& test)
{
    const ::testing::TestResult& result = *test.result();
    const std::string took = " (" + std::to_string(result.elapsed_time()) + " ms)";
    // Failures and skips are printed even when brief. A test that both skipped and failed counts
    // as failed, since googletest's Skipped() is false once a part has failed.
    if (result.Failed())
        say("[  FAILED  ] ", fullName(test), took);
    else if (result.Skipped())
        say("[  SKIPPED ] ", test.test_suite_name(), ".", test.name(), took);
    else if (!brief)
        say("[       OK ] ", test.test_suite_name(), ".", test.name(), took);
}

void ConsoleResultPrinter::OnTestIterationEnd(const ::testing::UnitTest& unitTest, int)
{
    say("[==========] ", count(unitTest.test_to_run_count(), "test"), " from ",
        count(unitTest.test_suite_to_run_count(), "test suite"), " ran. (", unitTest.elapsed_time(), " ms total)");
    say("[  PASSED  ] ", count(unitTest.successful_test_count(), "test"), ".");
    const auto skipped = testsWhere(unitTest, &::testing::TestResult::Skipped);
    if (!skipped.empty())
    {
        say("[  SKIPPED ] ", count(skipped.size(), "test"), ", listed below:");
        for (const ::testing::TestInfo* test : skipped)
            say("[  SKIPPED ] ", test->test_suite_name(), ".", test->name());
    }
    const auto failed = testsWhere(unitTest, &::testing::TestResult::Failed);
    if (!failed.empty())
    {
        say("[  FAILED  ] ", count(failed.size(), "test"), ", listed below:");
        for (const ::testing::TestInfo* test : failed)
            say("[  FAILED  ] ", fullName(*test));
        // The leading newline sets the final tally apart from the list above it.
        say("\n", failed.size(), failed.size() == 1 ? " FAILED TEST" : " FAILED TESTS");
    }
}
