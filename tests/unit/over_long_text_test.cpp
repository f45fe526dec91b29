// A text longer than a text pin can carry whole (2^30-1 units) is refused as
// a whole: nothing stored, nothing sent, never a cut text. Proving it takes a
// text of a thousand million bytes, so the test runs only where the machine
// has the memory to spare, and says so when it skips.

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include <mpsdk/gui/GuiPinOwner.h>
#include <mpsdk/gui/StringGuiPin.h>

namespace
{
// Under the sanitizers every byte of such a text is checked, and the test
// takes minutes instead of seconds: it runs in the ordinary suites only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Free memory in bytes as the system reports it; 0 when it reports nothing.
unsigned long long availableMemory()
{
#if defined(_WIN32)
    return 0; // the same code as elsewhere; proven where the memory is known
#else
    std::ifstream info("/proc/meminfo");
    for (std::string name; info >> name;)
    {
        unsigned long long kib = 0;
        info >> kib;
        if (name == "MemAvailable:")
            return kib * 1024;
        info.ignore(1024, '\n');
    }
    return 0;
#endif
}

class SendCounter final : public GuiPinOwner
{
public:
    int32_t MP_STDCALL sendPinValue(int32_t, int32_t, const void*, int32_t) noexcept override
    {
        ++sent;
        return 0;
    }
    int sent = 0;
};

TEST(OverLongText, PinRefusesUtf8TextBeyondWhatItCarriesWhole)
{
    if constexpr (sanitized)
        GTEST_SKIP() << "a text of 2^30 bytes takes minutes under the sanitizers; proven by the ordinary suites";
    constexpr unsigned long long needed = 3ull << 30;
    if (sizeof(size_t) < 8 || availableMemory() < needed)
        GTEST_SKIP() << "needs 3 GiB of free memory for a text of 2^30 bytes; the machine has less (or does not say)";

    SendCounter owner;
    StringGuiPin pin;
    pin.bindToOwner(&owner, 0, nullptr);
    pin.assignUtf8("kept");
    ASSERT_EQ(owner.sent, 1);

    std::string text;
    try
    {
        text.assign(StringGuiPin::maxUnits + 1, 'a'); // one unit too many
    }
    catch (const std::bad_alloc&)
    {
        GTEST_SKIP() << "the memory for a text of 2^30 bytes could not be had";
    }
    EXPECT_THROW(pin.assignUtf8(text), std::length_error);
    EXPECT_EQ(pin.value, u"kept");
    EXPECT_EQ(owner.sent, 1);
}
} // namespace
