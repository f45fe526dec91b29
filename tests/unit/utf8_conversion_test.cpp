// UTF-8 <-> wide conversions: a table of the exact rules, then whole-range
// properties that any faster implementation must keep.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utf8KernelTest.h"
#include <mpsdk/utf8/Utf8Conversion.h>

using gmpi_sdk::utf8ToWide;
using gmpi_sdk::wideToUtf8;

namespace
{
// Takes plain numbers so that a table row can hold any byte, zero included; a char literal turned
// into std::string would end at the first zero. The cast keeps the low eight bits, so callers pass
// values up to 0xFF.
std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (unsigned v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// The sixteen-bit counterpart of bytes. The cast would drop the upper bits of a code point from
// 0x10000 up, so unitsOfCodePoint splits those into two units before calling this.
std::u16string units(std::initializer_list<unsigned> values)
{
    std::u16string out;
    for (unsigned v : values)
        out.push_back(static_cast<char16_t>(v));
    return out;
}

std::string hex(const std::string& s)
{
    std::string out;
    // Two digits, a space and the terminating zero fill the four chars exactly. This relies on the
    // loop variable being unsigned char: a negative char would widen to eight digits and be cut
    // off.
    char buffer[4];
    for (unsigned char c : s)
    {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        out += buffer;
    }
    return out;
}

std::string hex(const std::u16string& s)
{
    std::string out;
    // A unit needs at most four digits, so with the space and the terminating zero six chars are
    // enough.
    char buffer[6];
    for (char16_t c : s)
    {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

// Conversion failure with its exact type and message; anything else fails the test.
bool failsWithBadConversion(const std::string& input)
{
    // Only std::range_error is caught. An exception of another type leaves this function and is
    // reported by the test framework as a failure, not as a false result.
    try
    {
        utf8ToWide(input);
    }
    catch (const std::range_error& e)
    {
        return std::string(e.what()) == "bad conversion";
    }
    // Reached only when the conversion returned normally, which means the bad input was accepted.
    return false;
}

// The shortest encoding of one code point, written out independently of the
// code under test.
std::string encodeCodePoint(uint32_t cp)
{
    // Branches run from the smallest range up, so each code point takes the first, and therefore
    // shortest, form that holds it.
    if (cp < 0x80)
        return bytes({cp});
    // The lead byte carries the top five bits and the second the low six: 0xE9 gives 0xC0 | 3 and
    // 0x80 | 0x29, which is C3 A9.
    if (cp < 0x800)
        return bytes({0xC0 | (cp >> 6), 0x80 | (cp & 0x3F)});
    // Surrogate code points take this branch too, without a check: 0xD83D gives ED A0 BD.
    // EveryCodePointBothWays depends on that, since its loop does not skip them.
    if (cp < 0x10000)
        return bytes({0xE0 | (cp >> 12), 0x80 | ((cp >> 6) & 0x3F), 0x80 | (cp & 0x3F)});
    // For 0x1F600 the shifted parts are 0, 0x1F, 0x18 and 0, giving F0 9F 98 80.
    return bytes({0xF0 | (cp >> 18), 0x80 | ((cp >> 12) & 0x3F), 0x80 | ((cp >> 6) & 0x3F), 0x80 | (cp & 0x3F)});
}

std::u16string unitsOfCodePoint(uint32_t cp)
{
    // A surrogate code point stays a single unit here, matching the three-byte form that
    // encodeCodePoint gives it.
    if (cp < 0x10000)
        return units({cp});
    // The offset from 0x10000 has twenty bits, ten for each unit. For 0x1F600 it is 0xF600: the
    // upper part 0x3D gives D83D and the lower part 0x200 gives DE00.
    return units({0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)});
}

struct DecodeCase
{
    const char* name;
    std::string input;
    std::u16string expected;
};

// Holds both edges of each multi-byte length, so an off-by-one in a range check shows. Surrogates
// in three-byte form are accepted here, alone or as two halves, although strict UTF-8 forbids
// them; a decoder that rejects them fails these rows.
const std::vector<DecodeCase> decodeCases = {
    {"empty", "", u""},
    {"ascii", bytes({0x61, 0x62, 0x63}), u"abc"},
    {"zero byte is text", bytes({0x41, 0x00, 0x42}), units({0x41, 0x00, 0x42})},
    {"largest one byte", bytes({0x7F}), units({0x7F})},
    {"two bytes", bytes({0xC3, 0xA9}), units({0xE9})},
    {"smallest two bytes", bytes({0xC2, 0x80}), units({0x80})},
    {"largest two bytes", bytes({0xDF, 0xBF}), units({0x7FF})},
    {"three bytes", bytes({0xE2, 0x82, 0xAC}), units({0x20AC})},
    {"smallest three bytes", bytes({0xE0, 0xA0, 0x80}), units({0x800})},
    {"largest three bytes", bytes({0xEF, 0xBF, 0xBF}), units({0xFFFF})},
    {"byte-order mark is ordinary text", bytes({0xEF, 0xBB, 0xBF, 0x41}), units({0xFEFF, 0x41})},
    {"pair written as two three-byte surrogates", bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}),
     units({0xD83D, 0xDE00})},
    {"lone high surrogate", bytes({0xED, 0xA0, 0x80}), units({0xD800})},
    {"lone low surrogate", bytes({0xED, 0xBF, 0xBF}), units({0xDFFF})},
    {"four bytes become a pair", bytes({0xF0, 0x9F, 0x98, 0x80}), units({0xD83D, 0xDE00})},
    {"smallest four bytes", bytes({0xF0, 0x90, 0x80, 0x80}), units({0xD800, 0xDC00})},
    {"largest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}), units({0xDBFF, 0xDFFF})},
    {"mixed lengths", bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x42}),
     units({0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0x42})},
};

// There is no expected value because every row must end in the same exception and message, which
// failsWithBadConversion checks.
struct FailCase
{
    const char* name;
    std::string input;
};

// Covers stray or missing continuation bytes, overlong forms, values past the last code point and
// leads that start no sequence. E0 9F BF has a correct bit pattern but yields 0x7FF, which fits in
// two bytes; F4 90 80 80 yields 0x110000, one past the limit.
const std::vector<FailCase> failCases = {
    {"lone continuation 80", bytes({0x80})},
    {"lone continuation BF", bytes({0xBF})},
    {"continuation after ascii", bytes({0x41, 0x80})},
    {"two-byte lead then ascii", bytes({0xC3, 0x41})},
    {"two-byte lead then lead", bytes({0xC3, 0xC3, 0xA9})},
    {"three-byte with bad last byte", bytes({0xE2, 0x82, 0x41})},
    {"three-byte with bad middle byte", bytes({0xE2, 0x28, 0xA1})},
    {"ends inside a two-byte sequence", bytes({0x41, 0xC3})},
    {"ends inside a three-byte sequence", bytes({0xE2, 0x82})},
    {"ends inside a four-byte sequence", bytes({0xF0, 0x9F, 0x98})},
    {"beyond 10FFFF", bytes({0xF4, 0x90, 0x80, 0x80})},
    {"beyond 10FFFF, lead F7", bytes({0xF7, 0xBF, 0xBF, 0xBF})},
    {"overlong zero, two bytes", bytes({0xC0, 0x80})},
    {"overlong 7F, two bytes", bytes({0xC1, 0xBF})},
    {"overlong zero, three bytes", bytes({0xE0, 0x80, 0x80})},
    {"overlong 7FF, three bytes", bytes({0xE0, 0x9F, 0xBF})},
    {"overlong zero, four bytes", bytes({0xF0, 0x80, 0x80, 0x80})},
    {"overlong FFFF, four bytes", bytes({0xF0, 0x8F, 0xBF, 0xBF})},
    {"five-byte lead F8", bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
    {"five-byte form of a small value", bytes({0xF8, 0x80, 0x80, 0x80, 0x80})},
    {"six-byte lead FC", bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})},
    {"lead FE", bytes({0xFE})},
    {"lead FF", bytes({0xFF})},
};

struct EncodeCase
{
    const char* name;
    std::u16string input;
    std::string expected;
};

// Unlike decoding, encoding has no table of failures: a surrogate without a partner becomes three
// bytes. Pairing looks one unit ahead from left to right, so in D83D D83D DE00 the first high
// stands alone and the second takes the low.
const std::vector<EncodeCase> encodeCases = {
    {"empty", u"", ""},
    {"ascii", units({0x41}), bytes({0x41})},
    {"zero unit", units({0x41, 0x00, 0x42}), bytes({0x41, 0x00, 0x42})},
    {"largest one byte", units({0x7F}), bytes({0x7F})},
    {"two bytes", units({0xE9}), bytes({0xC3, 0xA9})},
    {"smallest two bytes", units({0x80}), bytes({0xC2, 0x80})},
    {"largest two bytes", units({0x7FF}), bytes({0xDF, 0xBF})},
    {"three bytes", units({0x20AC}), bytes({0xE2, 0x82, 0xAC})},
    {"smallest three bytes", units({0x800}), bytes({0xE0, 0xA0, 0x80})},
    {"largest unit", units({0xFFFF}), bytes({0xEF, 0xBF, 0xBF})},
    {"FEFF only where the text has it", units({0xFEFF, 0x41}), bytes({0xEF, 0xBB, 0xBF, 0x41})},
    {"pair becomes one four-byte sequence", units({0xD83D, 0xDE00}), bytes({0xF0, 0x9F, 0x98, 0x80})},
    {"smallest pair", units({0xD800, 0xDC00}), bytes({0xF0, 0x90, 0x80, 0x80})},
    {"largest pair", units({0xDBFF, 0xDFFF}), bytes({0xF4, 0x8F, 0xBF, 0xBF})},
    {"lone high surrogate", units({0xD83D}), bytes({0xED, 0xA0, 0xBD})},
    {"lone low surrogate", units({0xDE00}), bytes({0xED, 0xB8, 0x80})},
    {"high surrogate then ascii", units({0xD83D, 0x41}), bytes({0xED, 0xA0, 0xBD, 0x41})},
    {"low before high is two lone surrogates", units({0xDE00, 0xD83D}),
     bytes({0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD})},
    {"two highs then a low: one lone, one pair", units({0xD83D, 0xD83D, 0xDE00}),
     bytes({0xED, 0xA0, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
};

// Every test runs on every kernel the processor supports.
class Utf8ToWide : public Utf8KernelTest
{
};
class WideToUtf8 : public Utf8KernelTest
{
};
class Utf8Conversion : public Utf8KernelTest
{
};
} // namespace

// A TEST_P suite runs nothing until it is instantiated with parameters, so each fixture class
// needs its own line here.
GMPI_UTF8_ON_EVERY_KERNEL(Utf8ToWide);
GMPI_UTF8_ON_EVERY_KERNEL(WideToUtf8);
GMPI_UTF8_ON_EVERY_KERNEL(Utf8Conversion);

TEST_P(Utf8ToWide, DecodesTheTable)
{
    for (const auto& c : decodeCases)
    {
        SCOPED_TRACE(c.name);
        // Comparing the hex text makes a mismatch readable, including zero units and lone
        // surrogates. EXPECT lets the remaining rows run after a failure, and the trace names the
        // row.
        EXPECT_EQ(hex(utf8ToWide(c.input)), hex(c.expected));
    }
}

TEST_P(Utf8ToWide, RejectsBadInputWithBadConversion)
{
    for (const auto& c : failCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(failsWithBadConversion(c.input)) << hex(c.input);
    }
}

TEST_P(Utf8ToWide, ReadsOnlyTheGivenRange)
{
    const std::string text = bytes({0x41, 0xC3, 0xA9, 0x42});
    // The end pointer falls just after C3 A9, so the 0x42 behind it must not appear in the result.
    EXPECT_EQ(utf8ToWide(text.data(), text.data() + 3), units({0x41, 0xE9}));
    // Cutting a sequence short is a failure, even though the byte follows in memory.
    EXPECT_THROW(utf8ToWide(text.data(), text.data() + 2), std::range_error);
    // Equal pointers form an empty range, which gives empty text and not a failure.
    EXPECT_EQ(utf8ToWide(text.data(), text.data()), u"");
}

TEST_P(WideToUtf8, EncodesTheTable)
{
    for (const auto& c : encodeCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(wideToUtf8(c.input)), hex(c.expected));
    }
}

TEST_P(Utf8Conversion, EveryCodePointBothWays)
{
    // Each code point's shortest form decodes to its units (a surrogate code
    // point to that lone unit), and those units encode back to the same bytes.
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
    {
        const std::string encoded = encodeCodePoint(cp);
        const std::u16string expected = unitsOfCodePoint(cp);
        const std::u16string decoded = utf8ToWide(encoded);
        // ASSERT stops at the first wrong code point; otherwise one fault could print up to
        // 1,114,112 messages.
        ASSERT_EQ(decoded, expected) << "code point " << cp;
        ASSERT_EQ(wideToUtf8(decoded), encoded) << "code point " << cp;
    }
}

TEST_P(Utf8ToWide, EveryTwoByteInput)
{
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b)
        {
            const std::string input = bytes({a, b});
            const bool asciiPair = a < 0x80 && b < 0x80;
            // Leads C0 and C1 are left out because they could only spell values below 0x80, and
            // leads from E0 up need more than two bytes. Every pair outside these two conditions
            // must therefore fail. C3 A9 passes and gives (3 << 6) | 0x29 = 0xE9.
            const bool twoByteSequence = a >= 0xC2 && a <= 0xDF && b >= 0x80 && b <= 0xBF;
            if (asciiPair)
                ASSERT_EQ(utf8ToWide(input), units({a, b})) << hex(input);
            else if (twoByteSequence)
                ASSERT_EQ(utf8ToWide(input), units({((a & 0x1F) << 6) | (b & 0x3F)})) << hex(input);
            else
                ASSERT_TRUE(failsWithBadConversion(input)) << hex(input);
        }
}

TEST_P(Utf8ToWide, FaultIsFoundAtEveryOffset)
{
    // A long valid text with one bad byte placed at each offset in turn: the
    // whole conversion fails wherever the fault sits (block-wise readers must
    // not skip it), and the text without the fault reads correctly.
    const std::string valid = std::string(40, 'a') + bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC}) + std::string(40, 'b');
    const std::u16string validWide = std::u16string(40, u'a') + units({0xE9, 0x20AC}) + std::u16string(40, u'b');
    ASSERT_EQ(utf8ToWide(valid), validWide);
    for (size_t at = 0; at < valid.size(); ++at)
    {
        // The five bytes of the two sequences are skipped because a replacement there can leave
        // the text valid: offset 40 already holds C3, and 80 at offset 41 makes the valid pair C3
        // 80.
        if (valid[at] != 'a' && valid[at] != 'b')
            continue;
        // Each value is a fault at every offset tried: 80 follows an ASCII byte or a finished
        // sequence, C3 is followed by no continuation byte, and FF is never part of valid text.
        for (unsigned bad : {0x80u, 0xC3u, 0xFFu})
        {
            std::string broken = valid;
            broken[at] = static_cast<char>(bad);
            ASSERT_TRUE(failsWithBadConversion(broken)) << "offset " << at << " byte " << bad;
        }
    }
}

TEST_P(Utf8ToWide, MultiByteSequenceAtEveryOffset)
{
    const std::string euro = bytes({0xE2, 0x82, 0xAC});
    const std::string grin = bytes({0xF0, 0x9F, 0x98, 0x80});
    // Moving the start from 0 to 69 carries both sequences across the 16, 32 and 64 byte marks.
    // With at = 15 the euro's lead is byte 15 and its other two bytes are 16 and 17, while the
    // four-byte sequence starts at 21.
    for (size_t at = 0; at < 70; ++at)
    {
        const std::string input = std::string(at, 'x') + euro + std::string(3, 'y') + grin + "z";
        const std::u16string expected = std::u16string(at, u'x') + units({0x20AC}) + u"yyy" + units({0xD83D, 0xDE00}) + u"z";
        ASSERT_EQ(utf8ToWide(input), expected) << "offset " << at;
        ASSERT_EQ(wideToUtf8(expected), input) << "offset " << at;
    }
}

TEST_P(Utf8Conversion, EveryUnitSequenceRoundTrips)
{
    // Units drawn mostly from the surrogate ranges, where pairing decisions
    // are made; whatever the order, the text reads back unchanged.
    std::mt19937 random(20240611u);
    const char16_t interesting[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800, 0xDBFF,
                                    0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFF, 0xD83D, 0xDE00};
    // The upper bound is inclusive, so it must be one less than the array size to keep the index
    // in range.
    std::uniform_int_distribution<size_t> pick(0, std::size(interesting) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<unsigned> anyUnit(0, 0xFFFF);
    for (int round = 0; round < 20000; ++round)
    {
        std::u16string text;
        const int n = length(random);
        // Every third unit may be any 16-bit value; the others come from the range edges and
        // surrogates above, so pairs and broken pairs turn up often.
        for (int i = 0; i < n; ++i)
            text.push_back(i % 3 == 2 ? static_cast<char16_t>(anyUnit(random)) : interesting[pick(random)]);
        // Equality holds for any order because a high followed by a low is always joined when
        // encoding, and decoding splits it into the same two units. Length 0 is drawn too, so
        // empty text is covered.
        ASSERT_EQ(hex(utf8ToWide(wideToUtf8(text))), hex(text));
    }
}

// The odd steps 31 and 23 sample the range instead of trying all four million combinations, yet
// still reach the edges DBFF for the first unit and DFFF for the second.
TEST_P(Utf8Conversion, EveryTwoSurrogateCombinationRoundTrips)
{
    // Only high-then-low becomes four bytes; every other pairing stays as two
    // three-byte sequences. Both read back as the same units.
    for (unsigned first = 0xD800; first <= 0xDFFF; first += 0x1F)
        for (unsigned second = 0xD800; second <= 0xDFFF; second += 0x17)
        {
            const std::u16string text = units({first, second});
            const std::string encoded = wideToUtf8(text);
            // Both values are already surrogates, so one comparison each decides whether the first
            // is high and the second low.
            const bool pair = first <= 0xDBFF && second >= 0xDC00;
            ASSERT_EQ(encoded.size(), pair ? 4u : 6u) << hex(text);
            ASSERT_EQ(utf8ToWide(encoded), text) << hex(text);
        }
}
