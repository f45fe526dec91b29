// The colour tables built at load: known values, the branch each entry takes,
// and every entry against a computation of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include <mpsdk/gfx/ColourTables.h>

namespace
{
// A reference and not a copy, so the tests read the very tables that were built at load.
const ColourTables& tables = colourTables;

// The sRGB curve as usually written, with its textbook constants, for a
// comparison that does not share the module's literals.
double textbookDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double textbookEncode(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The same rules with the exact constants the tables promise: double
// precision throughout, rounded to float once at the end.
float exactDecode(double v)
{
    // The factors are the textbook divisions turned into multiplications: 1/1.055, 0.055/1.055 and
    // 1/12.92. The exact comparisons below depend on the same operations in the same order, since
    // a division could differ in the last bit.
    const double result = v > 0.0404482362771082 ? std::pow(v * 0.9478672985781991 + 0.05213270142180095, 2.4)
                                                 : v * 0.07739938080495357;
    return static_cast<float>(result);
}
float exactEncode(double v)
{
    const double result = v > 0.00313066844250063 ? std::pow(v, 0.4166666666666667) * 1.055 - 0.055 : v * 12.92;
    return static_cast<float>(result);
}
double level(int i)
{
    // Multiplies by 1/255 instead of dividing, for the same reason.
    return i * 0.00392156862745098;
}
} // namespace

TEST(ColourTables, LieOneAfterAnotherInTheirOrder)
{
    // Four tables of 256 floats with no padding, so each begins 1024 bytes after the one before.
    EXPECT_EQ(sizeof(ColourTables), 4u * 256u * sizeof(float));
    EXPECT_EQ(offsetof(ColourTables, srgbToLinearTable), 0u);
    EXPECT_EQ(offsetof(ColourTables, gamma22ToLinearTable), 256u * sizeof(float));
    EXPECT_EQ(offsetof(ColourTables, srgbToLinearHalfStepTable), 512u * sizeof(float));
    EXPECT_EQ(offsetof(ColourTables, gamma22ToSrgbTable), 768u * sizeof(float));
}

TEST(ColourTables, KnownValues)
{
    for (const float* table : {tables.srgbToLinearTable, tables.gamma22ToLinearTable,
                               tables.srgbToLinearHalfStepTable, tables.gamma22ToSrgbTable})
    {
        EXPECT_EQ(table[0], 0.0f);
        // Negative zero compares equal to 0.0f, so the sign needs a check of its own. The
        // half-step table is the delicate one: half a step below level 0 would be negative, yet
        // its entry must be plain zero.
        EXPECT_FALSE(std::signbit(table[0]));
    }
    // The half-step table is left out here because its last entry stands for 254.5 and stays below
    // 1.
    EXPECT_EQ(tables.srgbToLinearTable[255], 1.0f);
    EXPECT_EQ(tables.gamma22ToLinearTable[255], 1.0f);
    EXPECT_EQ(tables.gamma22ToSrgbTable[255], 1.0f);

    EXPECT_NEAR(tables.srgbToLinearTable[10], 0.0030353, 5e-8);  // linear segment
    EXPECT_NEAR(tables.srgbToLinearTable[11], 0.0033465, 5e-8);  // power segment
    EXPECT_NEAR(tables.srgbToLinearHalfStepTable[1], 0.00015176, 5e-9);
    EXPECT_EQ(tables.srgbToLinearHalfStepTable[1], static_cast<float>(0.5 / 255.0 / 12.92));
    EXPECT_NEAR(tables.gamma22ToSrgbTable[1], 0.0000656, 5e-8);
    EXPECT_EQ(tables.gamma22ToSrgbTable[1], static_cast<float>(12.92 * std::pow(1.0 / 255.0, 2.2)));
}

TEST(ColourTables, DecodingTurnsFromLinearToPowerBetween10And11)
{
    // Level 10 is about 0.0392 and level 11 about 0.0431, on either side of the threshold near
    // 0.0404.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(tables.srgbToLinearTable[i], static_cast<float>(level(i) * 0.07739938080495357)) << i;
    for (int i = 11; i < 256; ++i)
        EXPECT_EQ(tables.srgbToLinearTable[i],
                  static_cast<float>(std::pow(level(i) * 0.9478672985781991 + 0.05213270142180095, 2.4)))
            << i;
}

TEST(ColourTables, EncodingTurnsFromLinearToPowerBetween18And19)
{
    // The branch is chosen by the linear value, after the power of 2.2: level 18 gives about
    // 0.00293 and level 19 about 0.00330, around the threshold near 0.00313.
    for (int i = 1; i <= 18; ++i)
        EXPECT_EQ(tables.gamma22ToSrgbTable[i], static_cast<float>(std::pow(level(i), 2.2) * 12.92)) << i;
    for (int i = 19; i < 256; ++i)
        EXPECT_EQ(tables.gamma22ToSrgbTable[i],
                  static_cast<float>(std::pow(std::pow(level(i), 2.2), 0.4166666666666667) * 1.055 - 0.055))
            << i;
}

TEST(ColourTables, EveryEntryMatchesTheExactRules)
{
    // Starts at 1 because entry 0 is fixed at zero and does not follow the half-step formula.
    for (int i = 1; i < 256; ++i)
    {
        EXPECT_EQ(tables.srgbToLinearTable[i], exactDecode(level(i))) << i;
        EXPECT_EQ(tables.gamma22ToLinearTable[i], static_cast<float>(std::pow(level(i), 2.2))) << i;
        EXPECT_EQ(tables.srgbToLinearHalfStepTable[i], exactDecode((i - 0.5) * 0.00392156862745098)) << i;
        EXPECT_EQ(tables.gamma22ToSrgbTable[i], exactEncode(std::pow(level(i), 2.2))) << i;
    }
}

TEST(ColourTables, EveryEntryAgreesWithTheTextbookCurve)
{
    for (int i = 1; i < 256; ++i)
    {
        const double v = i / 255.0;
        // The textbook thresholds and divisions differ slightly from the exact constants, so a
        // tolerance replaces equality.
        EXPECT_NEAR(tables.srgbToLinearTable[i], textbookDecode(v), 1e-6) << i;
        EXPECT_NEAR(tables.gamma22ToLinearTable[i], std::pow(v, 2.2), 1e-6) << i;
        EXPECT_NEAR(tables.srgbToLinearHalfStepTable[i], textbookDecode((i - 0.5) / 255.0), 1e-6) << i;
        EXPECT_NEAR(tables.gamma22ToSrgbTable[i], textbookEncode(std::pow(v, 2.2)), 1e-6) << i;
    }
}

TEST(ColourTables, IncreaseStrictlyWithTheLevel)
{
    for (int i = 1; i < 256; ++i)
    {
        // Strict comparison also rules out neighbouring levels that collapse into one float value.
        EXPECT_LT(tables.srgbToLinearTable[i - 1], tables.srgbToLinearTable[i]) << i;
        EXPECT_LT(tables.gamma22ToLinearTable[i - 1], tables.gamma22ToLinearTable[i]) << i;
        EXPECT_LT(tables.srgbToLinearHalfStepTable[i - 1], tables.srgbToLinearHalfStepTable[i]) << i;
        EXPECT_LT(tables.gamma22ToSrgbTable[i - 1], tables.gamma22ToSrgbTable[i]) << i;
        // Half a step lower decodes to less than the level itself.
        EXPECT_LT(tables.srgbToLinearHalfStepTable[i], tables.srgbToLinearTable[i]) << i;
    }
}

TEST(ColourTables, ABuildOverwritesEveryEntry)
{
    // Filled with -1, a value outside the tables' range from 0 to 1, so an entry the build
    // skipped, entry 0 included, would fail the comparison.
    ColourTables rebuilt;
    for (float* table : {rebuilt.srgbToLinearTable, rebuilt.gamma22ToLinearTable, rebuilt.srgbToLinearHalfStepTable,
                         rebuilt.gamma22ToSrgbTable})
        for (int i = 0; i < 256; ++i)
            table[i] = -1.0f;
    buildColourTables(rebuilt);
    for (int i = 0; i < 256; ++i)
    {
        // Exact equality is expected because the same computation runs again on the same inputs.
        EXPECT_EQ(rebuilt.srgbToLinearTable[i], tables.srgbToLinearTable[i]) << i;
        EXPECT_EQ(rebuilt.gamma22ToLinearTable[i], tables.gamma22ToLinearTable[i]) << i;
        EXPECT_EQ(rebuilt.srgbToLinearHalfStepTable[i], tables.srgbToLinearHalfStepTable[i]) << i;
        EXPECT_EQ(rebuilt.gamma22ToSrgbTable[i], tables.gamma22ToSrgbTable[i]) << i;
    }
}
