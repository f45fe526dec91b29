// The test programs' main on Windows: googletest with its results printed
// by ConsoleResultPrinter (see there why).

#include <gtest/gtest.h>

#include "ConsoleResultPrinter.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ConsoleResultPrinter::replaceDefaultPrinter();
    return RUN_ALL_TESTS();
}
