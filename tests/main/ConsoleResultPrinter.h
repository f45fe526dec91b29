#pragma once

// A googletest result printer that writes to standard output alone. The
// printer googletest installs also hands every failure and every skip to the
// debugger through OutputDebugStringA, which raises a structured exception;
// under 32-bit Wine on an emulated processor that exception ends a program
// that has a second thread running. This printer reports the same results
// (each test, each failure or skip with its message, the totals and the lists
// of skipped and failed tests) and raises nothing.

#include <gtest/gtest.h>

class ConsoleResultPrinter final : public ::testing::EmptyTestEventListener
{
public:
    // brief: only failures, skips and the totals, as --gtest_brief=1 asks.
    explicit ConsoleResultPrinter(bool brief) : brief(brief) {}

    // Puts a printer in place of googletest's own; call after InitGoogleTest.
    static void replaceDefaultPrinter();

    void OnTestIterationStart(const ::testing::UnitTest& unitTest, int iteration) override;
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestPartResult(const ::testing::TestPartResult& result) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestIterationEnd(const ::testing::UnitTest& unitTest, int iteration) override;

private:
    const bool brief;
};
