/*
 * Checks how a path is split, purely as text, into file name, folder and extension. The cut is at
 * the last separator, which is the backslash if the path has one and the slash otherwise. A path
 * without a separator comes back whole as both file name and folder.
 */
#include <gtest/gtest.h>

#include <mpsdk/dialogs/PathNames.h>

namespace
{
struct PathCase
{
    const char* path;
    const char* fileName;
    const char* folder;
    const char* extension;
};

const PathCase pathCases[] = {
    {"C:\\Texts\\notes.txt", "notes.txt", "C:\\Texts", "txt"},
    {"notes.txt", "notes.txt", "notes.txt", "txt"},
    {"", "", "", ""},
    // A backslash anywhere makes it the separator for the whole path.
    {"C:/a\\b/c.txt", "b/c.txt", "C:/a", "txt"},
    {"/home/user/notes.txt", "notes.txt", "/home/user", "txt"},
    {"C:\\Texts\\NOTES.TXT", "NOTES.TXT", "C:\\Texts", "TXT"},
    // The dot lies before the last separator: no extension.
    {"C:\\my.dir\\notes", "notes", "C:\\my.dir", ""},
    {"C:/Texts/.txt", ".txt", "C:/Texts", "txt"},
    {"C:\\Texts\\notes.", "notes.", "C:\\Texts", ""},
    {"archive.tar.txt", "archive.tar.txt", "archive.tar.txt", "txt"},
    {"C:\\Texts\\", "", "C:\\Texts", ""},
    {"\\notes.txt", "notes.txt", "", "txt"},
    {"/tmp/\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt", "/tmp", "txt"},
};

class PathNamesTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathNamesTest, SplitsPath)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(fileNameOf(c.path), c.fileName);
    EXPECT_EQ(folderOf(c.path), c.folder);
    EXPECT_EQ(extensionOf(c.path), c.extension);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathNamesTest, ::testing::ValuesIn(pathCases));

TEST(PathNames, KeepsZeroBytes)
{
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length. As a plain char pointer the text would end at
    // the zero byte and the test would prove nothing.
    EXPECT_EQ(fileNameOf("a\\b\0c.txt"s), "b\0c.txt"s);
    EXPECT_EQ(extensionOf("a.t\0t"s), "t\0t"s);
}
} // namespace
