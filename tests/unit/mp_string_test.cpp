// gmpi_sdk::MpString, called the way a host calls it: by table position.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/gui/MpString.h>
#include "support/TableCall.h"
#include "support/TablePositions.h"

using testing_host::callAt;

namespace
{
namespace at = testing_host::positions;

// Holds one MpString and wraps its table positions in small functions, so the tests read like
// ordinary calls. Results are checked through the table and, beside it, through str().
class MpStringByTable : public ::testing::Test
{
protected:
    gmpi_sdk::MpString string;
    // Cast to IString before it becomes a void pointer, because a table call needs the address of
    // that interface, which need not be the address of the whole object.
    void* object = static_cast<gmpi::IString*>(&string);

    int32_t setBytes(const void* data, int32_t size) { return callAt<int32_t>(object, at::string::setBytes, data, size); }
    int32_t byteCount() { return callAt<int32_t>(object, at::string::byteCount); }
    const char* bytes() { return callAt<const char*>(object, at::string::bytes); }
    int32_t query(const gmpi::MpGuid& iid, void** out)
    {
        // The identifier goes by address, which is how a reference parameter is passed in a table
        // call.
        return callAt<int32_t>(object, at::unknown::queryInterface, &iid, out);
    }
};
} // namespace

TEST_F(MpStringByTable, NewStringIsEmptyAndTerminated)
{
    EXPECT_EQ(byteCount(), 0);
    ASSERT_NE(bytes(), nullptr);
    EXPECT_EQ(bytes()[0], '\0');
    EXPECT_EQ(string.str(), "");
}

TEST_F(MpStringByTable, SetBytesKeepsZeroBytesAndTerminates)
{
    // The zero in the middle shows that the given size counts; a copy that stopped at the first
    // zero would keep 1 byte instead of 3.
    const char data[] = {'a', '\0', 'b'};
    EXPECT_EQ(setBytes(data, 3), gmpi::MpResultOk);
    EXPECT_EQ(byteCount(), 3);
    EXPECT_EQ(std::memcmp(bytes(), data, 3), 0);
    EXPECT_EQ(bytes()[3], '\0');
    EXPECT_EQ(string.str(), std::string(data, 3));
}

TEST_F(MpStringByTable, SetBytesCopiesExactlyTheGivenCount)
{
    // The source is not terminated and the copy must not run past it.
    const std::string path = "/home/me/Notes ✓.txt";
    // The extra text follows directly, so a copy that looked for a terminator would take it along.
    const std::string source = path + "TRAILING";
    // The size counts bytes, not characters: the check mark takes three bytes in UTF-8, so this
    // path has 20 characters but 22 bytes.
    EXPECT_EQ(setBytes(source.data(), static_cast<int32_t>(path.size())), gmpi::MpResultOk);
    EXPECT_EQ(string.str(), path);
    EXPECT_STREQ(bytes(), path.c_str());
}

TEST_F(MpStringByTable, ZeroOrNegativeSizeEmptiesWithoutReading)
{
    for (int32_t size : {0, -1, -5, INT32_MIN})
    {
        SCOPED_TRACE(size);
        // Filled again in every round, so the emptying is seen for each size and not just for the
        // first.
        ASSERT_EQ(setBytes("previous", 8), gmpi::MpResultOk);
        // A null pointer shows that data is not read.
        EXPECT_EQ(setBytes(nullptr, size), gmpi::MpResultOk);
        EXPECT_EQ(byteCount(), 0);
        ASSERT_NE(bytes(), nullptr);
        EXPECT_EQ(bytes()[0], '\0');
        EXPECT_EQ(string.str(), "");
    }
}

TEST_F(MpStringByTable, LaterSetBytesReplacesTheContent)
{
    setBytes("a longer first text", 19);
    setBytes("short", 5);
    // 19 bytes were stored before; neither the count nor the text may show a rest of them.
    EXPECT_EQ(byteCount(), 5);
    EXPECT_STREQ(bytes(), "short");
}

TEST_F(MpStringByTable, CountsNothing)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(callAt<int32_t>(object, at::unknown::addRef), 1);
        EXPECT_EQ(callAt<int32_t>(object, at::unknown::release), 1);
        // One release more than addRef in each round. An object that counted would reach zero and
        // destroy itself, though it is a member of the fixture.
        EXPECT_EQ(callAt<int32_t>(object, at::unknown::release), 1);
    }
    // Still alive and usable.
    EXPECT_EQ(setBytes("x", 1), gmpi::MpResultOk);
    EXPECT_EQ(string.str(), "x");
}

TEST_F(MpStringByTable, AnswersStringAndUnknownWithItself)
{
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_RETURNSTRING, &gmpi::MP_IID_UNKNOWN})
    {
        void* out = nullptr;
        EXPECT_EQ(query(*iid, &out), gmpi::MpResultOk);
        EXPECT_EQ(out, object);
    }
}

TEST_F(MpStringByTable, RefusesOtherIdentifiersWithNull)
{
    gmpi::MpGuid changed = gmpi::MP_IID_RETURNSTRING;
    // Flips one bit in the last byte, so a comparison that skips the end of the identifier would
    // wrongly accept it.
    changed.data4[7] ^= 0x01;
    const gmpi::MpGuid& nearlyString = changed;
    for (const gmpi::MpGuid* iid : {&gmpi::MP_IID_FACTORY, &gmpi::MP_IID_GUI_PLUGIN2B, &nearlyString})
    {
        void* out = &out; // anything but null
        EXPECT_EQ(query(*iid, &out), gmpi::MpResultUnsupported);
        EXPECT_EQ(out, nullptr);
    }
}
