// The built module's diagnostics as a host reaches them: asked of the factory
// by identifier, called by table position. The textfile module is correct,
// so it reports nothing, whatever traffic it gets; the mistakes themselves are
// shown by module-host's and the validator's tests on fixture modules.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mpsdk/interfaces/Diagnostics.h>
#include "support/LoadedModuleTest.h"
#include "support/TableCall.h"

using testing_host::callAt;

namespace
{
namespace at = testing_host::positions;

class DiagnosticsHost : public testing_host::TextFileGuiTest
{
protected:
    void SetUp() override
    {
        TextFileGuiTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(callAt<int32_t>(factory, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DIAGNOSTICS,
                                  &diagnostics),
                  gmpi::MpResultOk);
        ASSERT_NE(diagnostics, nullptr);
    }

    int32_t count(int position)
    {
        int32_t value = -1;
        EXPECT_EQ(callAt<int32_t>(diagnostics, position, &value), gmpi::MpResultOk);
        return value;
    }

    std::string lastFailure()
    {
        char text[gmpi::MP_DIAGNOSTIC_TEXT_CAPACITY];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getLastFailure, int32_t{sizeof text},
                                  static_cast<char*>(text)),
                  gmpi::MpResultOk);
        return text;
    }

    void* diagnostics = nullptr;
};
} // namespace

TEST_F(DiagnosticsHost, TheFactoryAnswersThemWithASecondTableOfTheSameObject)
{
    EXPECT_NE(diagnostics, factory);
    void* back = nullptr;
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::unknown::queryInterface, &gmpi::MP_IID_UNKNOWN, &back),
              gmpi::MpResultOk);
    EXPECT_EQ(back, factory);
    void* again = nullptr;
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::unknown::queryInterface, &gmpi::MP_IID_MODULE_DIAGNOSTICS, &again),
              gmpi::MpResultOk);
    EXPECT_EQ(again, diagnostics);
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::unknown::addRef), 1);
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::unknown::release), 1);
    // The factory's own answers are those it always gave.
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_FACTORY, &gmpi::MP_IID_FACTORY2, &gmpi::MP_IID_UNKNOWN})
    {
        void* out = nullptr;
        EXPECT_EQ(callAt<int32_t>(factory, at::unknown::queryInterface, iid, &out), gmpi::MpResultOk);
        EXPECT_EQ(out, factory);
    }
}

TEST_F(DiagnosticsHost, ACorrectModuleReportsNothingWhateverItIsSent)
{
    // Its object was created (its pins registered) by the fixture; now pin
    // traffic that it refuses or ignores, each answered as it always was.
    const std::vector<uint8_t> oddText{'a', 0, 'b'};
    EXPECT_EQ(callAt<int32_t>(ui, at::userInterface2::receivePinValue, int32_t{0}, int32_t{0}, int32_t{3},
                              static_cast<const void*>(oddText.data())),
              gmpi::MpResultOk);
    EXPECT_EQ(callAt<int32_t>(ui, at::userInterface2::receivePinValue, int32_t{0}, int32_t{0}, int32_t{-1},
                              static_cast<const void*>(oddText.data())),
              gmpi::MpResultFail);
    EXPECT_EQ(callAt<int32_t>(ui, at::userInterface2::onPinUpdate, int32_t{99}, int32_t{0}), gmpi::MpResultFail);
    const std::vector<uint8_t> missingFile{'n', 0, 'o', 0, '.', 0, 't', 0, 'x', 0, 't', 0};
    testing_host::deliverPinValue(ui, 1, missingFile);
    testing_host::deliverPinValue(ui, 5, {1, 0, 0, 0});

    EXPECT_EQ(count(at::moduleDiagnostics::getRegistrationProblemCount), 0);
    EXPECT_EQ(count(at::moduleDiagnostics::getFailureCount), 0);
    EXPECT_EQ(lastFailure(), "");
}

TEST_F(DiagnosticsHost, RefusesWhatItCannotAnswerWithoutWritingPastTheBuffer)
{
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getRegistrationProblem, int32_t{0}, int32_t{3},
                              static_cast<char*>(text)),
              gmpi::MpResultFail); // no problem 0 in a correct module
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[3], 'x');
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getLastFailure, int32_t{0},
                              static_cast<char*>(text + 1)),
              gmpi::MpResultFail);
    EXPECT_EQ(text[1], 'x');
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getFailureCount, static_cast<int32_t*>(nullptr)),
              gmpi::MpResultFail);
    EXPECT_EQ(callAt<int32_t>(diagnostics, at::moduleDiagnostics::getRegistrationProblemCount,
                              static_cast<int32_t*>(nullptr)),
              gmpi::MpResultFail);
}
