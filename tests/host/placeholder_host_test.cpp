/*
 * Loads the built module and checks that its factory entry exists.
 */
#include <gtest/gtest.h>
#include "support/ModuleLoader.h"
TEST(PlaceholderHost, Loads) { testing_host::ModuleLoader m(testing_host::builtModulePath()); EXPECT_TRUE(m.loaded()) << m.error(); EXPECT_NE(m.getFactory(), nullptr); }
