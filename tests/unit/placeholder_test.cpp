/*
 * Converts three ASCII characters from UTF-8 and expects equal UTF-16 text.
 */
#include <gtest/gtest.h>
#include "gui/Utf8Conversion.h"
TEST(Placeholder, Builds) { EXPECT_EQ(gmpi_sdk::utf8ToWide("abc"), u"abc"); }
