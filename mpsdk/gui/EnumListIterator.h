#pragma once

// Walks an enumeration list: a wide string of comma-separated items such as
// u"txt,wav" or u"off=0, on=5, auto", or a numeric range such as u"range 0,10".
//
//   EnumListIterator it(extensions);
//   if (it.count() > 0)
//       for (it.restart(); it.index != -1; it.advance())
//           use(it.text, it.value);
//
// List items: the text is the item trimmed of white space; "name=number" gives
// the item an explicit value, and an item without one takes the previous
// item's value plus 1 (the first item 0). "name=" followed by no number reads
// as 0, as readInt reads it. Numbering past 2147483647 wraps to -2147483648.
//
// Ranges: "range" followed by any one character, then "low,high" (or just
// "low", meaning low to low). The items are the numbers from low to high, with
// their decimal text. A walk that reaches 2147483647 ends there.
//
// A plain value: copy it freely. Not thread-safe (nothing is shared, though).

#include <cstdint>
#include <string>
#include <string_view>

class EnumListIterator
{
public:
    // Raises std::out_of_range("invalid string position") for a text that
    // starts with "range" but has no character after the word.
    explicit EnumListIterator(std::u16string listText);

    // Makes the first item current, or ends the walk (index -1) when there is none.
    void restart();
    // Makes the next item current, or ends the walk (index -1).
    void advance();

    // The number of items as counted from the text: for a range, the distance
    // between its bounds plus 1 (at most 2147483647); for a list, 1 plus the
    // commas after its first character (0 for an empty list). A trailing comma
    // counts an item the walk never visits; a range with high below low counts
    // items but a walk visits none.
    int32_t count() const;

    // Walk the list from the start; true at the first item with that value
    // (or index) that is not a marker ("----", "<<<<", ">>>>", "||||"...).
    bool containsValue(int32_t wantedValue);
    bool containsIndex(int32_t wantedIndex);

    static bool listHasValue(std::u16string list, int32_t wantedValue);
    // wantedValue when the list has it; else the first item's value (marker or
    // not); 0 when the list has no item.
    static int32_t listValueOrFirst(std::u16string list, int32_t wantedValue);

    // Reads a whole number: leading white space skipped, an optional "+" or
    // "-", then digits of the base up to the first character that is not one.
    // Bases 2 to 36 are read, with the letters a-z or A-Z as the digits 10 to
    // 35 (ASCII only); any other base gives 0. No digits give 0. A value
    // beyond the 32-bit signed range gives the nearest limit.
    static int32_t readInt(std::u16string_view text, int32_t base);

    // White space as the list trims it: 0x09..0x0D, 0x20, 0x85, 0xA0, and
    // above 0xFF whatever the platform's character classification calls space.
    static bool isWhiteSpace(char16_t unit);

    std::u16string list;   // the list text
    int32_t index = -1;    // current item, from 0; -1 before the first and after the last
    int32_t value = 0;     // the current item's value
    std::u16string text;   // the current item's text
    bool isRange = false;  // the list is a numeric range
    int32_t position = 0;  // list: where the next item begins; range: the lower bound
    int32_t high = 0;      // range: the upper bound

private:
    void advanceRange();
    void advanceList();
};
