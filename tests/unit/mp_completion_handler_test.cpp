/*
 * Exercises a reference-counted completion callback that wraps a function, both directly and
 * through its callback interface. A handler starts with a count of 1 and lives on the test's
 * stack, so the count is observed but must not free anything. A notification runs the stored
 * function; rearm and disarm change what the next notification does.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <mpsdk/dialogs/MpCompletionHandler.h>

namespace
{
using gmpi_gui::MpCompletionHandler;

TEST(MpCompletionHandler, AnswersItsTwoIdentifiersOnly)
{
    MpCompletionHandler handler;
    void* out = &handler;
    EXPECT_EQ(handler.queryInterface(gmpi_gui::MP_IID_COMPLETION_CALLBACK, &out), gmpi::MpResultOk);
    EXPECT_EQ(out, static_cast<gmpi_gui::ICompletionCallback*>(&handler));
    // The count starts at 1, so the two successful queries raise it to 2 and 3, while the refused
    // one leaves it at 3.
    EXPECT_EQ(handler.currentReferenceCount(), 2);

    EXPECT_EQ(handler.queryInterface(gmpi::MP_IID_UNKNOWN, &out), gmpi::MpResultOk);
    EXPECT_EQ(out, static_cast<gmpi_gui::ICompletionCallback*>(&handler));
    EXPECT_EQ(handler.currentReferenceCount(), 3);

    EXPECT_EQ(handler.queryInterface(gmpi::MP_IID_UI_HOST2, &out), gmpi::MpResultUnsupported);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(handler.currentReferenceCount(), 3);
}

TEST(MpCompletionHandler, ReleaseStopsAtZeroAndStaysUsable)
{
    std::vector<int32_t> results;
    MpCompletionHandler handler([&](int32_t result) { results.push_back(result); });
    EXPECT_EQ(handler.addRef(), 2);
    EXPECT_EQ(handler.release(), 1);
    EXPECT_EQ(handler.release(), 0);
    // A release at zero answers 0 again instead of going to -1, which is why addRef below answers
    // 1.
    EXPECT_EQ(handler.release(), 0);
    handler.notifyCompletion(7);
    EXPECT_EQ(handler.addRef(), 1);
    EXPECT_EQ(results, std::vector<int32_t>{7});
}

TEST(MpCompletionHandler, TakesTheFunctionOver)
{
    int calls = 0;
    MpCompletionHandler::Function source = [&](int32_t) { ++calls; };
    MpCompletionHandler handler(std::move(source));
    // An empty source shows that the function was moved in, not copied.
    EXPECT_FALSE(source);
    handler.notifyCompletion(0);
    EXPECT_EQ(calls, 1);
}

TEST(MpCompletionHandler, ContainsExceptionsOfTheFunction)
{
    MpCompletionHandler handler([](int32_t) { throw std::runtime_error("fails"); });
    gmpi_gui::ICompletionCallback* asHost = &handler;
    EXPECT_NO_THROW(asHost->notifyCompletion(0));
}

TEST(MpCompletionHandler, RearmReplacesTheFunctionAndResetsTheCount)
{
    std::vector<int> seen;
    MpCompletionHandler handler([&](int32_t) { seen.push_back(1); });
    handler.addRef();
    handler.addRef();
    handler.rearm([&](int32_t) { seen.push_back(2); });
    // Two addRef calls had raised the count to 3; rearm puts it back to 1.
    EXPECT_EQ(handler.currentReferenceCount(), 1);
    handler.notifyCompletion(0);
    handler.disarm();
    EXPECT_FALSE(handler.hasFunction());
    handler.notifyCompletion(0);
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(MpCompletionHandler, FunctionMayRearmItsOwnHandler)
{
    // A completion that starts the next operation replaces the function that
    // is running; the running one must survive until it returns.
    std::vector<int> seen;
    MpCompletionHandler handler;
    const std::vector<int> big(1000, 5); // captured, so the function owns heap memory
    handler.rearm([&, big](int32_t) {
        handler.rearm([&](int32_t) { seen.push_back(2); });
        // Reads the captured vector after the replacement; had rearm destroyed the running
        // function, big would be gone here.
        seen.push_back(big.back());
    });
    handler.notifyCompletion(0);
    handler.notifyCompletion(0);
    // The first notification runs the outer function (5), the second the one it installed (2).
    EXPECT_EQ(seen, (std::vector<int>{5, 2}));
}
} // namespace
