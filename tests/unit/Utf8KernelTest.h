#pragma once

// A fixture that runs each of its tests once per UTF-8 kernel this processor
// supports (the portable one always among them), forcing that kernel for the
// test and returning to the automatic choice after it.
//
//   class MySuite : public Utf8KernelTest {};
//   TEST_P(MySuite, Something) { ... }
//   GMPI_UTF8_ON_EVERY_KERNEL(MySuite);

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <mpsdk/utf8/Utf8Kernel.h>

class Utf8KernelTest : public ::testing::TestWithParam<std::string_view>
{
protected:
    void SetUp() override { ASSERT_TRUE(gmpi_sdk::utf8_detail::forceKernel(GetParam())) << GetParam(); }
    void TearDown() override { gmpi_sdk::utf8_detail::forceKernel({}); }
};

inline std::string utf8KernelTestName(const ::testing::TestParamInfo<std::string_view>& info)
{
    return std::string(info.param);
}

#define GMPI_UTF8_ON_EVERY_KERNEL(suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Kernel, suite, ::testing::ValuesIn(gmpi_sdk::utf8_detail::supportedKernels()), \
                             utf8KernelTestName)
