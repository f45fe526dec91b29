#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"
#include "textfile/TextFileAccess.h"

namespace
{
using namespace std::string_literals;
using testing_host::readBytes;
using testing_host::TempFolder;
using testing_host::utf8Of;
using testing_host::writeBytes;

class TextFileAccessTest : public ::testing::Test
{
protected:
    std::string pathOf(const char* name) const { return utf8Of(folder / name); }
    TempFolder folder;
};

TEST_F(TextFileAccessTest, RoundTripsBytesUnchanged)
{
    // A byte-order mark, bytes that are not UTF-8 and a zero byte all pass
    // untouched: no encoding step in either direction.
    const std::string bytes = "\xEF\xBB\xBF" "abc \xC3\xA9\xFF\x80" "\0z"s;
    const std::string path = pathOf("bytes.txt");
    ASSERT_TRUE(writeTextFile(path, bytes));
    EXPECT_EQ(readBytes(folder / "bytes.txt"), bytes);
    EXPECT_EQ(readTextFile(path), bytes);
}

TEST_F(TextFileAccessTest, ReadsEmptyFileAsEmptyText)
{
    writeBytes(folder / "empty.txt", "");
    const auto text = readTextFile(pathOf("empty.txt"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
}

TEST_F(TextFileAccessTest, ReadOpensNothingForMissingFileFolderOrEmptyName)
{
    EXPECT_FALSE(readTextFile(pathOf("missing.txt")).has_value());
    EXPECT_FALSE(readTextFile(utf8Of(folder.path())).has_value());
    EXPECT_FALSE(readTextFile("").has_value());
    // A zero byte would cut the name short: it opens nothing.
    writeBytes(folder / "a", "a");
    EXPECT_FALSE(readTextFile(pathOf("a") + "\0b"s).has_value());
}

TEST_F(TextFileAccessTest, ReadsLargeFileWhole)
{
    std::string bytes;
    for (int i = 0; bytes.size() < 3'000'000; ++i)
        bytes += "line " + std::to_string(i) + " \xE2\x82\xAC;";
    writeBytes(folder / "large.txt", bytes);
    EXPECT_EQ(readTextFile(pathOf("large.txt")), bytes);
}

TEST_F(TextFileAccessTest, WriteReplacesLongerContent)
{
    writeBytes(folder / "long.txt", "a much longer text than the new one");
    ASSERT_TRUE(writeTextFile(pathOf("long.txt"), "short"));
    EXPECT_EQ(readBytes(folder / "long.txt"), "short");

    ASSERT_TRUE(writeTextFile(pathOf("long.txt"), ""));
    EXPECT_TRUE(std::filesystem::exists(folder / "long.txt"));
    EXPECT_EQ(std::filesystem::file_size(folder / "long.txt"), 0u);
}

TEST_F(TextFileAccessTest, WriteReportsFailure)
{
    EXPECT_FALSE(writeTextFile(utf8Of(folder / "no-such-folder" / "a.txt"), "abc"));
    EXPECT_FALSE(writeTextFile("", "abc"));
    EXPECT_FALSE(writeTextFile(utf8Of(folder.path()), "abc"));
    EXPECT_FALSE(writeTextFile(pathOf("cut") + "\0b"s, "abc"));
    EXPECT_FALSE(std::filesystem::exists(folder / "cut"));
}

TEST_F(TextFileAccessTest, OpensNonAsciiNames)
{
    const std::string name = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt";
    const std::string path = utf8Of(folder.path()) + "/" + name;
    ASSERT_TRUE(writeTextFile(path, "abc"));
    EXPECT_TRUE(std::filesystem::exists(folder / testing_host::pathFromUtf8(name)));
    EXPECT_EQ(readTextFile(path), "abc");
}

TEST_F(TextFileAccessTest, NameThatIsNotUtf8OpensNothingOrTheSameFile)
{
    // Windows cannot convert such a name and opens nothing; POSIX passes the
    // bytes through. Either way, what is written reads back under that name.
    const std::string path = utf8Of(folder.path()) + "/bad\xFF.txt";
    if (writeTextFile(path, "abc"))
        EXPECT_EQ(readTextFile(path), "abc");
    else
        EXPECT_FALSE(readTextFile(path).has_value());
}

#if defined(__linux__)
TEST(TextFileAccessLinux, ReadsOnPastTheReportedLength)
{
    // Files under /proc report length 0 but have content: the same path as a
    // file that grew after its length was taken.
    const auto text = readTextFile("/proc/self/status");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Name:"), std::string::npos);
}
#endif

#if defined(_WIN32)
TEST_F(TextFileAccessTest, TextModeTranslatesLineEnds)
{
    writeBytes(folder / "crlf.txt", "a\r\nb\r\n");
    EXPECT_EQ(readTextFile(pathOf("crlf.txt")), "a\nb\n");

    ASSERT_TRUE(writeTextFile(pathOf("lf.txt"), "a\nb\n"));
    EXPECT_EQ(readBytes(folder / "lf.txt"), "a\r\nb\r\n");
}

TEST_F(TextFileAccessTest, TextModeReadStopsAtCtrlZ)
{
    writeBytes(folder / "eof.txt", "ab\x1A" "cd");
    EXPECT_EQ(readTextFile(pathOf("eof.txt")), "ab");
}
#endif
} // namespace
