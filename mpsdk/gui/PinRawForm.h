#pragma once

// The raw form in which each kind of pin value travels between host and
// module, and how a delivery in that form is stored into a value.
//
//   bool  kind 4: one byte, 0 or 1.
//   int   kind 8: four bytes, least significant first.
//   text  kind 1: the 16-bit units, each least significant byte first, no
//                 terminator (2 bytes per unit; empty text is 0 bytes).
//
// store() is only given a byte count >= 0, and readable bytes whenever the
// count is above 0. It reads no byte beyond the count, writes nothing beyond
// the value, and answers true when the delivery counts as a change.
// carriedWhole() tells whether the raw form can carry the value whole (a
// text beyond maxUnits cannot); a value it cannot carry is never sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// The kinds of value a pin can hold.
template <class T>
inline constexpr bool isPinKind =
    std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, std::u16string>;

// Only the kinds below have a raw form. The general form is declared in full
// so that a pin of another kind stops at MpGuiPin's message alone.
template <class T>
struct PinRawForm
{
    static constexpr int32_t kindCode = 0;
    static int32_t byteCount(const T& value);
    static const void* bytes(const T& value);
    static bool store(T& value, int32_t size, const unsigned char* data);
};

template <>
struct PinRawForm<bool>
{
    static constexpr int32_t kindCode = 4;
    static bool carriedWhole(const bool&) { return true; }
    static int32_t byteCount(const bool&) { return 1; }
    static const void* bytes(const bool& value);
    static bool store(bool& value, int32_t size, const unsigned char* data);
};

template <>
struct PinRawForm<int>
{
    static constexpr int32_t kindCode = 8;
    static bool carriedWhole(const int&) { return true; }
    static int32_t byteCount(const int&) { return 4; }
    static const void* bytes(const int& value);
    static bool store(int& value, int32_t size, const unsigned char* data);
};

template <>
struct PinRawForm<std::u16string>
{
    static constexpr int32_t kindCode = 1;
    // The byte count is a signed 32-bit number, 2 bytes per unit.
    static constexpr size_t maxUnits = 0x3FFFFFFF;
    static bool carriedWhole(const std::u16string& value) { return value.size() <= maxUnits; }
    static int32_t byteCount(const std::u16string& value);
    static const void* bytes(const std::u16string& value);
    static bool store(std::u16string& value, int32_t size, const unsigned char* data);
};
