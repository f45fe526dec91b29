#include <mpsdk/gui/PinRawForm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

// The raw forms are least significant byte first; on the targets we build the
// values' own memory already has that order, so it is sent as it lies.
static_assert(std::endian::native == std::endian::little, "raw pin forms are sent from little-endian memory");
static_assert(sizeof(bool) == 1, "a bool pin's raw form is its one byte");
static_assert(sizeof(int) == 4, "an int pin holds a signed 32-bit value");
static_assert(sizeof(char16_t) == 2, "text travels as 16-bit units");

const void* PinRawForm<bool>::bytes(const bool& value)
{
    return &value;
}

bool PinRawForm<bool>::store(bool& value, int32_t size, const unsigned char* data)
{
    if (size == 0)
        return false; // no byte to read: nothing changes

    if (size == 4)
    {
        int32_t number;
        std::memcpy(&number, data, 4);
        value = number != 0;
        return true; // also when the truth value did not change
    }

    // One byte (or the first of any other count). It counts as unchanged only
    // when it is exactly the value's own byte; any non-zero byte is stored as
    // true, so the value is always 0 or 1.
    const unsigned char first = data[0];
    if (size == 1 && first == (value ? 1 : 0))
        return false;
    value = first != 0;
    return true;
}

const void* PinRawForm<int>::bytes(const int& value)
{
    return &value;
}

bool PinRawForm<int>::store(int& value, int32_t size, const unsigned char* data)
{
    if (size == 4 && std::memcmp(&value, data, 4) == 0)
        return false;

    // Fewer bytes overwrite the least significant ones and keep the rest;
    // more than four write only the four the value has. No bytes copy
    // nothing (and the host may then pass no address at all).
    const auto copied = static_cast<size_t>(std::min<int32_t>(size, 4));
    if (copied != 0)
        std::memcpy(&value, data, copied);
    return true;
}

int32_t PinRawForm<std::u16string>::byteCount(const std::u16string& value)
{
    // Only asked of a text carriedWhole answers true for; the bound keeps
    // the count in range whatever it is asked.
    static_assert(maxUnits == static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 2);
    return static_cast<int32_t>(std::min(value.size(), maxUnits) * 2);
}

const void* PinRawForm<std::u16string>::bytes(const std::u16string& value)
{
    return value.data();
}

bool PinRawForm<std::u16string>::store(std::u16string& value, int32_t size, const unsigned char* data)
{
    const size_t units = static_cast<size_t>(size) / 2; // an odd last byte is dropped
    const size_t byteCount = units * 2;

    if (static_cast<size_t>(size) == value.size() * 2 &&
        (byteCount == 0 || std::memcmp(value.data(), data, byteCount) == 0))
        return false;

    // resize either succeeds or changes nothing; the bytes may lie unaligned,
    // so they are copied as bytes.
    value.resize(units);
    if (byteCount != 0)
        std::memcpy(value.data(), data, byteCount);
    return true;
}
