// Fuzzes EnumListIterator on arbitrary wide text, numeric ranges included.
//
// Input layout (missing bytes read as 0):
//   byte 0      bit 0: 0 = each following byte is one unit (so "range 1,3"
//               is easy to reach), 1 = the text is 16-bit units, least
//               significant byte first
//   bytes 1-4   a value for containsValue / listValueOrFirst (little-endian)
//   bytes 5-8   a base for readInt, any 32-bit number
//   the rest    the list text
//
// Checked: construction either succeeds or, for the word "range" alone,
// raises std::out_of_range("invalid string position"); count, a full walk,
// a second walk after restart, containsValue, containsIndex, listHasValue,
// listValueOrFirst and readInt with the given base run without a crash or a
// signed overflow (UndefinedBehaviorSanitizer stops the run), every walk
// ends, and the results agree with a plain reference reading of the text.
// A range can hold four thousand million numbers: a walk longer than a
// few thousand items is checked at its start and, after a jump, at its end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <mpsdk/gui/EnumListIterator.h>
#include "FuzzCheck.h"

const char* const fuzzerName = "enum_list_iterator fuzzer";

namespace
{
constexpr int64_t fullWalkLimit = 4096;


int32_t readLittleEndian(const uint8_t* data, size_t size, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        if (at + i < size)
            value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

// --- Reference reading of the text ----------------------------------------

int32_t referenceReadInt(std::u16string_view text, int32_t base)
{
    if (base < 2 || base > 36)
        return 0;
    size_t at = 0;
    while (at < text.size() && EnumListIterator::isWhiteSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    // Digits accumulate in a wide number that stops growing once it is past
    // any 32-bit value.
    int64_t magnitude = 0;
    for (; at < text.size(); ++at)
    {
        const char16_t c = text[at];
        int digit = 99;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 10;
        if (digit >= base)
            break;
        if (magnitude < (int64_t{1} << 40))
            magnitude = magnitude * base + digit;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (signedValue < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(signedValue);
}

struct Item
{
    int32_t value;
    std::u16string text;
};

std::u16string trimmed(std::u16string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && EnumListIterator::isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && EnumListIterator::isWhiteSpace(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

// The items of a plain list: split at commas from the start; a comma at the
// very end starts no item; "name=number" sets the value, otherwise it is one
// more than the previous item's (wrapping at the 32-bit limit).
std::vector<Item> referenceListItems(std::u16string_view list)
{
    std::vector<Item> items;
    uint32_t value = static_cast<uint32_t>(-1);
    size_t position = 0;
    while (position < list.size())
    {
        size_t end = list.find(u',', position);
        if (end == std::u16string_view::npos)
            end = list.size();
        std::u16string_view text = list.substr(position, end - position);
        ++value;
        const size_t equals = text.find(u'=');
        if (equals != std::u16string_view::npos)
        {
            value = static_cast<uint32_t>(referenceReadInt(text.substr(equals + 1), 10));
            text = text.substr(0, equals);
        }
        items.push_back({static_cast<int32_t>(value), trimmed(text)});
        position = end + 1;
    }
    return items;
}

int32_t referenceListCount(std::u16string_view list)
{
    if (list.empty())
        return 0;
    int64_t count = 1;
    for (size_t at = 1; at < list.size(); ++at)
        count += list[at] == u',' ? 1 : 0;
    return count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(count);
}

bool isMarker(const std::u16string& text)
{
    return text.size() >= 4 && (text[0] == u'-' || text[0] == u'<' || text[0] == u'>' || text[0] == u'|') &&
           text[1] == text[0] && text[2] == text[0] && text[3] == text[0];
}

std::u16string decimal(int64_t number)
{
    const std::string narrow = std::to_string(number);
    return std::u16string(narrow.begin(), narrow.end());
}

// --- Checks ---------------------------------------------------------------

// Walks the whole list and compares every item with the reference.
void checkListWalk(EnumListIterator& it, const std::vector<Item>& expected)
{
    size_t visited = 0;
    for (it.restart(); it.index != -1; it.advance())
    {
        check(visited < expected.size(), "a list walk visits more items than the text holds");
        check(it.index == static_cast<int32_t>(visited), "list item indices do not count up from 0");
        check(it.value == expected[visited].value, "a list item's value differs from the reference");
        check(it.text == expected[visited].text, "a list item's text differs from the reference");
        ++visited;
    }
    check(visited == expected.size(), "a list walk ends before its last item");
}

void checkList(const std::u16string& list, int32_t wanted)
{
    EnumListIterator it(list);
    check(!it.isRange, "a text that does not start with \"range\" was read as a range");
    check(it.count() == referenceListCount(list), "count of a list differs from its commas");

    const std::vector<Item> items = referenceListItems(list);
    checkListWalk(it, items);
    checkListWalk(it, items); // restart after the end begins a new walk

    bool hasValue = false, hasIndex = false;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (isMarker(items[i].text))
            continue;
        hasValue = hasValue || items[i].value == wanted;
        hasIndex = hasIndex || static_cast<int32_t>(i) == wanted;
    }
    check(it.containsValue(wanted) == hasValue, "containsValue disagrees with the walk");
    check(it.containsIndex(wanted) == hasIndex, "containsIndex disagrees with the walk");
    check(EnumListIterator::listHasValue(list, wanted) == hasValue, "listHasValue disagrees with the walk");
    const int32_t valueOrFirst = hasValue ? wanted : items.empty() ? 0 : items.front().value;
    check(EnumListIterator::listValueOrFirst(list, wanted) == valueOrFirst, "listValueOrFirst is wrong");
}

// Walks a range from its current item to its end, expecting the numbers
// first..high in order from the index firstIndex.
void checkRangeRun(EnumListIterator& it, int64_t first, int64_t firstIndex, int64_t high)
{
    int64_t expected = first;
    int64_t index = firstIndex;
    for (; it.index != -1; it.advance(), ++expected, ++index)
    {
        check(expected <= high, "a range walk passes its upper bound");
        check(it.value == expected, "range values do not count up by one");
        check(it.index == index, "range indices do not count up by one");
        check(it.text == decimal(expected), "a range item's text is not its value in decimal");
    }
    check(expected == high + 1 || first > high, "a range walk ends before its upper bound");
}

void checkRange(const std::u16string& list, int32_t wanted)
{
    EnumListIterator it(list);
    check(it.isRange, "a text starting with \"range\" was not read as a range");

    const std::u16string_view bounds = std::u16string_view(list).substr(6);
    const int32_t low = referenceReadInt(bounds, 10);
    const size_t comma = bounds.find(u',');
    const int32_t high = comma == std::u16string_view::npos ? low : referenceReadInt(bounds.substr(comma + 1), 10);
    check(it.position == low && it.high == high, "range bounds differ from the reference");

    const int64_t span = static_cast<int64_t>(high) - low;
    const int64_t count = (span < 0 ? -span : span) + 1;
    check(it.count() == (count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                      : static_cast<int32_t>(count)),
          "count of a range differs from its bounds");

    it.restart();
    if (span < 0)
    {
        check(it.index == -1, "a range whose upper bound lies below its lower bound visits an item");
        check(!it.containsValue(wanted), "an empty range contains a value");
        check(EnumListIterator::listValueOrFirst(list, wanted) == 0, "listValueOrFirst of an empty range");
        return;
    }

    if (span < fullWalkLimit)
    {
        checkRangeRun(it, low, 0, high);
        const bool inside = wanted >= low && wanted <= high;
        check(it.containsValue(wanted) == inside, "containsValue of a range is wrong");
        check(it.containsIndex(wanted) == (wanted >= 0 && wanted <= span), "containsIndex of a range is wrong");
        check(EnumListIterator::listValueOrFirst(list, wanted) == (inside ? wanted : low),
              "listValueOrFirst of a range is wrong");
        return;
    }

    // A long range: its first items, then its last ones after a jump.
    for (int64_t i = 0; i < 64; ++i, it.advance())
    {
        check(it.index == i && it.value == low + i, "the start of a long range walk is wrong");
        check(it.text == decimal(low + i), "a range item's text is not its value in decimal");
    }
    const int64_t jumpTo = static_cast<int64_t>(high) - 64;
    it.value = static_cast<int32_t>(jumpTo);
    it.index = static_cast<int32_t>(std::min<int64_t>(jumpTo - low, std::numeric_limits<int32_t>::max() - 65));
    const int64_t jumpIndex = it.index;
    it.advance();
    checkRangeRun(it, jumpTo + 1, jumpIndex + 1, high);
    check(it.containsValue(low), "a long range does not contain its lower bound");
}

void checkReadInt(const std::u16string& text, int32_t base)
{
    check(EnumListIterator::readInt(text, base) == referenceReadInt(text, base), "readInt differs from the reference");
    check(EnumListIterator::readInt(text, 10) == referenceReadInt(text, 10), "readInt in base 10 differs");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool wideText = size > 0 && (data[0] & 1) != 0;
    const int32_t wanted = readLittleEndian(data, size, 1);
    const int32_t base = readLittleEndian(data, size, 5);

    std::u16string text;
    const size_t start = 9;
    if (size > start)
    {
        if (wideText)
            for (size_t at = start; at + 1 < size; at += 2)
                text.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
        else
            for (size_t at = start; at < size; ++at)
                text.push_back(static_cast<char16_t>(data[at]));
    }

    try
    {
        checkReadInt(text, base);
        const bool startsRange = text.size() >= 5 && text.compare(0, 5, u"range") == 0;
        if (startsRange && text.size() == 5)
        {
            try
            {
                EnumListIterator it(text);
                fail("the word \"range\" alone was constructed");
            }
            catch (const std::out_of_range& error)
            {
                check(std::strcmp(error.what(), "invalid string position") == 0,
                      "construction failed with another message");
            }
        }
        else if (startsRange)
        {
            checkRange(text, wanted);
        }
        else
        {
            checkList(text, wanted);
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "enum_list_iterator fuzzer: unexpected exception: %s\n", error.what());
        std::abort();
    }
    return 0;
}
