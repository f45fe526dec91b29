// The fast paths of the UTF-8 conversions against a plain one-byte-at-a-time
// reference, over many generated inputs: every length around the block sizes
// the fast paths use, a multi-byte sequence or a bad byte at every position of
// a block, and texts that cross the pieces in which long texts are converted.
// Any difference in units, bytes or failure is a fault of the fast path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utf8KernelTest.h"
#include <mpsdk/utf8/Utf8Conversion.h>

using gmpi_sdk::utf8LengthOf;
using gmpi_sdk::utf8ToWide;
using gmpi_sdk::utf8ToWideInto;
using gmpi_sdk::wideToUtf8;
using gmpi_sdk::wideToUtf8Into;

namespace
{
// The rules written out plainly, one byte at a time. Nothing means "bad conversion".
std::optional<std::u16string> referenceDecode(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
        {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        size_t length;
        uint32_t value, smallest;
        if (lead < 0xC0)
            return std::nullopt;
        if (lead < 0xE0)
            length = 2, value = lead & 0x1F, smallest = 0x80;
        else if (lead < 0xF0)
            length = 3, value = lead & 0x0F, smallest = 0x800;
        else if (lead < 0xF8)
            length = 4, value = lead & 0x07, smallest = 0x10000;
        else
            return std::nullopt;
        if (text.size() - i < length)
            return std::nullopt;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (byte & 0x3F);
        }
        if (value < smallest || value > 0x10FFFF)
            return std::nullopt;
        i += length;
        if (value < 0x10000)
        {
            out.push_back(static_cast<char16_t>(value));
        }
        else
        {
            out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string referenceEncode(const std::u16string& text)
{
    std::string out;
    auto put = [&out](uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint32_t u = text[i];
        if (u < 0x80)
        {
            put(u);
        }
        else if (u < 0x800)
        {
            put(0xC0 | (u >> 6));
            put(0x80 | (u & 0x3F));
        }
        else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            const uint32_t v = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            put(0xF0 | (v >> 18));
            put(0x80 | ((v >> 12) & 0x3F));
            put(0x80 | ((v >> 6) & 0x3F));
            put(0x80 | (v & 0x3F));
            ++i;
        }
        else
        {
            put(0xE0 | (u >> 12));
            put(0x80 | ((u >> 6) & 0x3F));
            put(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::optional<std::u16string> fastDecode(const std::string& text)
{
    try
    {
        return utf8ToWide(text);
    }
    catch (const std::range_error& e)
    {
        EXPECT_STREQ(e.what(), "bad conversion");
        return std::nullopt;
    }
}

// The buffer form, with guard units after the room it is promised, so a
// write past that room shows.
std::optional<std::u16string> fastDecodeInto(const std::string& text)
{
    constexpr char16_t guard = 0xBEEF;
    std::vector<char16_t> buffer(text.size() + 16, guard);
    std::optional<std::u16string> result;
    try
    {
        const size_t n = utf8ToWideInto(text.data(), text.data() + text.size(), buffer.data());
        result = std::u16string(buffer.data(), n);
    }
    catch (const std::range_error&)
    {
    }
    for (size_t i = text.size(); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], guard) << "written past the room at " << i;
    return result;
}

std::string fastEncodeInto(const std::u16string& text)
{
    constexpr char guard = 0x5A;
    std::vector<char> buffer(3 * text.size() + 16, guard);
    const size_t n = wideToUtf8Into(text.data(), text.data() + text.size(), buffer.data());
    for (size_t i = 3 * text.size(); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], guard) << "written past the room at " << i;
    return std::string(buffer.data(), n);
}

std::string hexOf(const std::string& s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Both decoding forms agree with the reference, failure included.
void expectDecodesAsReference(const std::string& text)
{
    const auto expected = referenceDecode(text);
    const auto actual = fastDecode(text);
    ASSERT_EQ(actual.has_value(), expected.has_value()) << hexOf(text);
    if (expected)
    {
        ASSERT_TRUE(*actual == *expected) << hexOf(text);
    }
    const auto viaBuffer = fastDecodeInto(text);
    ASSERT_EQ(viaBuffer.has_value(), expected.has_value()) << hexOf(text);
    if (expected)
    {
        ASSERT_TRUE(*viaBuffer == *expected) << hexOf(text);
    }
}

void expectEncodesAsReference(const std::u16string& text)
{
    const std::string expected = referenceEncode(text);
    ASSERT_EQ(hexOf(wideToUtf8(text)), hexOf(expected));
    ASSERT_EQ(hexOf(fastEncodeInto(text)), hexOf(expected));
    ASSERT_EQ(utf8LengthOf(text.data(), text.data() + text.size()), expected.size());
}

// Sequences of each length, and units of each kind the encoder tells apart.
const std::vector<std::string> sequences = {"\xC3\xA9", "\xDF\xBF", "\xE2\x82\xAC", "\xED\xA0\xBD",
                                            "\xEF\xBF\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
const std::u16string wideUnits = {0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xD7FF, 0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xE000, 0xFFFF};
const std::vector<unsigned char> badBytes = {0x80, 0xBF, 0xC0, 0xC1, 0xC3, 0xE2, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFF};

// Text of code points drawn from ASCII and the sequences above.
std::string randomText(std::mt19937& random, size_t minimumBytes, int asciiPercent)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<size_t> pick(0, sequences.size() - 1);
    std::uniform_int_distribution<int> ascii(0, 0x7F);
    std::string text;
    while (text.size() < minimumBytes)
    {
        if (percent(random) < asciiPercent)
            text.push_back(static_cast<char>(ascii(random)));
        else
            text += sequences[pick(random)];
    }
    return text;
}

std::u16string randomUnits(std::mt19937& random, size_t length, int asciiPercent)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<size_t> pick(0, wideUnits.size() - 1);
    std::uniform_int_distribution<unsigned> any(0, 0xFFFF);
    std::u16string text;
    while (text.size() < length)
    {
        const int p = percent(random);
        if (p < asciiPercent)
            text.push_back(static_cast<char16_t>(any(random) & 0x7F));
        else if (p < asciiPercent + (100 - asciiPercent) / 2)
            text.push_back(wideUnits[pick(random)]);
        else
            text.push_back(static_cast<char16_t>(any(random)));
    }
    return text;
}

// Every test runs on every kernel the processor supports.
class Utf8FastPath : public Utf8KernelTest
{
};
} // namespace

GMPI_UTF8_ON_EVERY_KERNEL(Utf8FastPath);

TEST_P(Utf8FastPath, EveryLengthUpTo70)
{
    std::mt19937 random(7001u);
    for (size_t length = 0; length <= 70; ++length)
        for (int asciiPercent : {100, 97, 80, 30, 0})
            for (int round = 0; round < 20; ++round)
            {
                std::string text = randomText(random, length, asciiPercent);
                text.resize(length); // may cut a sequence short: a failure both must agree on
                expectDecodesAsReference(text);
                expectEncodesAsReference(randomUnits(random, length, asciiPercent));
            }
}

TEST_P(Utf8FastPath, SequenceAtEveryPositionOfABlock)
{
    for (size_t window : {16u, 32u, 64u})
        for (const std::string& sequence : sequences)
            for (size_t at = 0; at <= window; ++at)
            {
                std::string text(window, 'a');
                text.insert(at, sequence);
                expectDecodesAsReference(text);
                // Two in a row, and one cut short at the end of the text.
                expectDecodesAsReference(text.substr(0, at) + sequence + text.substr(at));
                expectDecodesAsReference(std::string(at, 'b') + sequence.substr(0, sequence.size() - 1));
            }
    for (size_t window : {16u, 32u, 64u})
        for (char16_t unit : wideUnits)
            for (size_t at = 0; at <= window; ++at)
            {
                std::u16string text(window, u'a');
                text.insert(text.begin() + static_cast<ptrdiff_t>(at), unit);
                expectEncodesAsReference(text);
                // A pair, split or whole, at every position.
                std::u16string pair(window, u'a');
                pair.insert(at, u"\xD83D\xDE00");
                expectEncodesAsReference(pair);
                expectEncodesAsReference(pair.substr(0, at + 1));
            }
}

TEST_P(Utf8FastPath, BadByteAtEveryPositionOfABlock)
{
    std::mt19937 random(7003u);
    for (size_t window : {16u, 32u, 64u})
        for (int asciiPercent : {100, 90, 50})
        {
            const std::string valid = randomText(random, window + 8, asciiPercent);
            ASSERT_TRUE(referenceDecode(valid).has_value());
            for (size_t at = 0; at < valid.size(); ++at)
                for (unsigned char bad : badBytes)
                {
                    std::string broken = valid;
                    broken[at] = static_cast<char>(bad);
                    expectDecodesAsReference(broken);
                }
        }
}

TEST_P(Utf8FastPath, LongTextsAcrossPieceBoundaries)
{
    // Long texts are converted in pieces of a few thousand units; sequences,
    // pairs and faults that straddle any cut must come out as in one piece.
    std::mt19937 random(7005u);
    for (int asciiPercent : {100, 95, 50, 0})
    {
        const std::string text = randomText(random, 50000, asciiPercent);
        expectDecodesAsReference(text);
        expectEncodesAsReference(randomUnits(random, 50000, asciiPercent));
    }
    for (size_t lead = 4080; lead <= 4100; ++lead)
        for (const std::string& sequence : sequences)
        {
            const std::string text = std::string(lead, 'x') + sequence + sequence + std::string(lead, 'y');
            expectDecodesAsReference(text);
            // Continuation bytes where a cut falls: four or more in a row are never valid.
            expectDecodesAsReference(std::string(lead, 'x') + std::string(5, '\x80') + "z");
            expectDecodesAsReference(std::string(lead, 'x') + sequence.substr(0, 1) + std::string(lead, 'y'));
        }
    for (size_t lead = 4090; lead <= 4100; ++lead)
    {
        std::u16string text(lead, u'x');
        text += u"\xD83D\xDE00\xD83D\xD83D\xDE00\xDE00";
        text += std::u16string(5000, u'y');
        expectEncodesAsReference(text);
    }
}

TEST_P(Utf8FastPath, RandomBytes)
{
    // Mostly bytes that make valid sequences, with any byte now and then.
    std::mt19937 random(7007u);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 200);
    for (int round = 0; round < 20000; ++round)
    {
        std::string text = randomText(random, length(random), 60);
        if (!text.empty() && percent(random) < 50)
            text[static_cast<size_t>(anyByte(random)) % text.size()] = static_cast<char>(anyByte(random));
        expectDecodesAsReference(text);
    }
}

TEST_P(Utf8FastPath, LargeTextIntoABufferAtEveryAlignment)
{
    // Results of several MiB are written around the caches where the kernel
    // can: long ASCII runs between sequences, starting at every alignment of
    // the output, must come out as from the reference.
    std::mt19937 random(7009u);
    std::string text;
    while (text.size() < (5u << 20))
    {
        text += std::string(std::uniform_int_distribution<size_t>(1, 3000)(random), 'a');
        text += sequences[std::uniform_int_distribution<size_t>(0, sequences.size() - 1)(random)];
    }
    const auto expected = referenceDecode(text);
    ASSERT_TRUE(expected.has_value());
    std::vector<char16_t> buffer(text.size() + 64);
    for (size_t offset : {0u, 1u, 7u, 31u})
    {
        const size_t n = utf8ToWideInto(text.data(), text.data() + text.size(), buffer.data() + offset);
        ASSERT_EQ(n, expected->size());
        ASSERT_TRUE(std::equal(expected->begin(), expected->end(), buffer.begin() + static_cast<ptrdiff_t>(offset)))
            << "offset " << offset;
    }
}

TEST_P(Utf8FastPath, ThreeByteRunsBrokenAtEveryPosition)
{
    // Long runs of three-byte sequences (CJK text) go through paths of their
    // own; whatever breaks a run, at whatever position, must come out as from
    // the reference: another kind of sequence, an overlong or cut sequence, a
    // stray byte.
    const std::string cjk = "\xE4\xB8\x80";
    const std::vector<std::string> breaks = {"\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xED\xA0\xBD",
                                             "\xE0\x80\x80", "\xE0\xA0\x80", "\xE4\xB8", "\x80", "\xFF"};
    for (size_t run : {8u, 11u, 16u, 21u, 33u})
        for (const std::string& broken : breaks)
            for (size_t at = 0; at <= run; ++at)
            {
                std::string text;
                for (size_t i = 0; i < run; ++i)
                    text += i == at ? broken + cjk : cjk;
                if (at == run)
                    text += broken;
                expectDecodesAsReference(text);
                expectDecodesAsReference("ab" + text + "c");
            }
    const std::u16string units = {0x4E00, 0x3001, 0xFFFF, 0x0800, 0xD7FF, 0xE000};
    const std::vector<std::u16string> unitBreaks = {u"\n", u"\u00E9", u"\u07FF", u"\xD83D\xDE00", u"\xD83D", u"\xDE00"};
    for (size_t run : {8u, 11u, 16u, 21u, 33u})
        for (const std::u16string& broken : unitBreaks)
            for (size_t at = 0; at <= run; ++at)
            {
                std::u16string text;
                for (size_t i = 0; i < run; ++i)
                {
                    if (i == at)
                        text += broken;
                    text += units[i % units.size()];
                }
                if (at == run)
                    text += broken;
                expectEncodesAsReference(text);
                expectEncodesAsReference(u"ab" + text + u"c");
            }
}
