/*
 * Parses a text into items one at a time, as either a comma-separated list or a numeric range; the
 * constructor decides which, and both kinds share index, value, text and position. restart makes
 * the first item current and advance moves on, with index -1 as the end signal. The contains
 * searches drive that same walk, so they move the current item, while count works from the text or
 * the bounds and leaves the walk alone.
 */
#include <mpsdk/gui/EnumListIterator.h>

#include <cstdint>
#include <cwctype>
#include <limits>
#include <stdexcept>
#include <utility>

namespace
{
constexpr std::u16string_view rangeWord = u"range";
constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();

// Adds one with two's-complement wrap-around, without signed overflow.
int32_t plusOneWrapping(int32_t number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
}

bool isMarker(const std::u16string& itemText)
{
    // Only the first four characters matter, so "-----" and "----x" are markers too, while "---"
    // is not.
    if (itemText.size() < 4)
        return false;
    const char16_t first = itemText[0];
    if (first != u'-' && first != u'<' && first != u'>' && first != u'|')
        return false;
    return itemText[1] == first && itemText[2] == first && itemText[3] == first;
}

void trimWhiteSpace(std::u16string& s)
{
    size_t end = s.size();
    while (end > 0 && EnumListIterator::isWhiteSpace(s[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && EnumListIterator::isWhiteSpace(s[begin]))
        ++begin;
    // The tail goes first, since cutting the head would shift the position end refers to.
    s.erase(end);
    s.erase(0, begin);
}

int digitValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'z')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'Z')
        return unit - u'A' + 10;
    return 99; // not a digit in any base
}

std::u16string decimalText(int32_t number)
{
    const std::string narrow = std::to_string(number);
    return std::u16string(narrow.begin(), narrow.end());
}
} // namespace

bool EnumListIterator::isWhiteSpace(char16_t unit)
{
    if (unit > 0xFF)
        return std::iswspace(static_cast<std::wint_t>(unit)) != 0;
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0;
}

int32_t EnumListIterator::readInt(std::u16string_view digits, int32_t base)
{
    if (base < 2 || base > 36)
        return 0;

    size_t at = 0;
    while (at < digits.size() && isWhiteSpace(digits[at]))
        ++at;

    bool negative = false;
    if (at < digits.size() && (digits[at] == u'+' || digits[at] == u'-'))
        negative = digits[at++] == u'-';

    // The magnitude is held in 64 bits and clamped at each step, so it can
    // neither overflow nor lose a saturation.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min()) : int32Max;
    int64_t magnitude = 0;
    for (; at < digits.size(); ++at)
    {
        const int digit = digitValue(digits[at]);
        if (digit >= base)
            break;
        magnitude = magnitude * base + digit;
        // Once at the limit, further digits keep it there: 99999999999 passes the limit at its
        // tenth digit, is cut to 2147483647, and the eleventh is cut back again.
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

EnumListIterator::EnumListIterator(std::u16string listText) : list(std::move(listText))
{
    isRange = list.size() >= rangeWord.size() && std::u16string_view(list).substr(0, rangeWord.size()) == rangeWord;
    if (!isRange)
        return;

    // Drop the word and the one character after it, whatever that is.
    const size_t boundsStart = rangeWord.size() + 1;
    if (list.size() < boundsStart)
        throw std::out_of_range("invalid string position");
    const std::u16string_view bounds = std::u16string_view(list).substr(boundsStart);

    // For "range 0,10" bounds is "0,10": the low read stops at the comma and gives 0, the high one
    // starts after it and gives 10.
    position = readInt(bounds, 10);
    const size_t comma = bounds.find(u',');
    high = comma == std::u16string_view::npos ? position : readInt(bounds.substr(comma + 1), 10);
}

void EnumListIterator::restart()
{
    if (isRange)
    {
        // Makes the lower bound current directly: "one below it, then one
        // step" cannot be written for -2147483648.
        index = 0;
        value = position;
        text = decimalText(value);
        // Low above high, as in "range 5,2", is an empty walk; value and text still hold the low
        // bound.
        if (value > high)
            index = -1;
        return;
    }
    // One before the first item: advance adds 1 to both, so a first item without a number gets
    // index 0 and value 0.
    position = 0;
    value = -1;
    index = -1;
    advance();
}

void EnumListIterator::advance()
{
    if (isRange)
        advanceRange();
    else
        advanceList();
}

void EnumListIterator::advanceRange()
{
    if (value == int32Max || index == int32Max)
    {
        // Nothing lies beyond; value and index would overflow.
        index = -1;
        return;
    }
    ++index;
    ++value;
    text = decimalText(value);
    if (value > high)
        index = -1;
}

void EnumListIterator::advanceList()
{
    index = plusOneWrapping(index);
    value = plusOneWrapping(value);

    // Also ends the walk after a trailing comma: "a," leaves position 2, equal to the size.
    if (position < 0 || static_cast<size_t>(position) >= list.size())
    {
        index = -1;
        return;
    }

    const size_t start = static_cast<size_t>(position);
    size_t end = list.find(u',', start);
    if (end == std::u16string::npos)
        end = list.size();
    text.assign(list, start, end - start);

    const size_t equals = text.find(u'=');
    if (equals != std::u16string::npos)
    {
        // Overwrites the running number, so later items continue from it: "off=0, on=5, auto"
        // gives 0, 5 and 6.
        value = readInt(std::u16string_view(text).substr(equals + 1), 10);
        text.erase(equals);
    }

    // Steps over the comma; after a last item without one it lands one past the size, which ends
    // the walk at the next advance.
    position = static_cast<int32_t>(end + 1);
    trimWhiteSpace(text);
}

int32_t EnumListIterator::count() const
{
    if (isRange)
    {
        // Held in 64 bits because the widest range spans 4294967295, beyond int32_t; the result is
        // clamped below.
        const int64_t span = static_cast<int64_t>(high) - position;
        const int64_t items = (span < 0 ? -span : span) + 1;
        return items > int32Max ? int32Max : static_cast<int32_t>(items);
    }
    if (list.empty())
        return 0;
    int64_t items = 1;
    for (size_t at = 1; at < list.size(); ++at)
        if (list[at] == u',')
            ++items;
    return items > int32Max ? int32Max : static_cast<int32_t>(items);
}

bool EnumListIterator::containsValue(int32_t wantedValue)
{
    // Stops with the match still current; a miss leaves index at -1.
    for (restart(); index != -1; advance())
        if (value == wantedValue && !isMarker(text))
            return true;
    return false;
}

bool EnumListIterator::containsIndex(int32_t wantedIndex)
{
    for (restart(); index != -1; advance())
        if (index == wantedIndex && !isMarker(text))
            return true;
    return false;
}

bool EnumListIterator::listHasValue(std::u16string list, int32_t wantedValue)
{
    return EnumListIterator(std::move(list)).containsValue(wantedValue);
}

int32_t EnumListIterator::listValueOrFirst(std::u16string list, int32_t wantedValue)
{
    EnumListIterator it(std::move(list));
    if (it.containsValue(wantedValue))
        return wantedValue;
    // The failed search ran the walk to its end, so it must restart to reach the first item.
    it.restart();
    return it.index == -1 ? 0 : it.value;
}
