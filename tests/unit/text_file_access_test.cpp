#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <mpsdk/gui/StringGuiPin.h>
#include <mpsdk/platform/BackupRecord.h>
#include "support/TempFolder.h"
#include "textfile/TextFileAccess.h"

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#if defined(_WIN32)
#include <windows.h>

#include <aclapi.h>

#include <mpsdk/platform/windows/SaveTemporaries.h>

#include "support/UnixSideUnderWine.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
using namespace std::string_literals;
namespace fs = std::filesystem;
using testing_host::readBytes;
using testing_host::TempFolder;
using testing_host::utf8Of;
using testing_host::writeBytes;

// The bound the module reads with.
std::optional<std::string> readWhole(const std::string& path)
{
    return readTextFile(path, StringGuiPin::maxUtf8Bytes);
}

class TextFileAccessTest : public ::testing::Test
{
protected:
    std::string pathOf(const char* name) const { return utf8Of(folder / name); }

    // The names in the folder: a save leaves no file of its own behind.
    std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.push_back(utf8Of(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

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
    EXPECT_EQ(readWhole(path), bytes);
}

TEST_F(TextFileAccessTest, ReadsEmptyFileAsEmptyText)
{
    writeBytes(folder / "empty.txt", "");
    const auto text = readWhole(pathOf("empty.txt"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
}

TEST_F(TextFileAccessTest, ReadOpensNothingForMissingFileFolderOrEmptyName)
{
    EXPECT_FALSE(readWhole(pathOf("missing.txt")).has_value());
    EXPECT_FALSE(readWhole(utf8Of(folder.path())).has_value());
    EXPECT_FALSE(readWhole("").has_value());
    // A zero byte would cut the name short: it opens nothing.
    writeBytes(folder / "a", "a");
    EXPECT_FALSE(readWhole(pathOf("a") + "\0b"s).has_value());
}

TEST_F(TextFileAccessTest, ReadsLargeFileWhole)
{
    std::string bytes;
    for (int i = 0; bytes.size() < 3'000'000; ++i)
        bytes += "line " + std::to_string(i) + " \xE2\x82\xAC;";
    writeBytes(folder / "large.txt", bytes);
    EXPECT_EQ(readWhole(pathOf("large.txt")), bytes);
}

TEST_F(TextFileAccessTest, ReadRefusesContentBeyondTheBoundWhole)
{
    writeBytes(folder / "eleven.txt", "0123456789a");
    EXPECT_EQ(readTextFile(pathOf("eleven.txt"), 11), "0123456789a");
    EXPECT_FALSE(readTextFile(pathOf("eleven.txt"), 10).has_value());
    EXPECT_FALSE(readTextFile(pathOf("eleven.txt"), 0).has_value());
}

TEST_F(TextFileAccessTest, ReadRefusesAFileLongerThanAPinCarriesBeforeReadingIt)
{
    // Sparse: no disk used, and refused by its length before any buffer is
    // allocated, so the test costs nothing.
    const auto huge = folder / "huge.txt";
    writeBytes(huge, "");
    std::error_code error;
    fs::resize_file(huge, StringGuiPin::maxUtf8Bytes + 1, error);
    if (error)
        GTEST_SKIP() << "cannot make a sparse file of 3 GiB here: " << error.message();
    EXPECT_FALSE(readWhole(utf8Of(huge)).has_value());
}

TEST_F(TextFileAccessTest, WriteReplacesLongerContent)
{
    writeBytes(folder / "long.txt", "a much longer text than the new one");
    ASSERT_TRUE(writeTextFile(pathOf("long.txt"), "short"));
    EXPECT_EQ(readBytes(folder / "long.txt"), "short");

    ASSERT_TRUE(writeTextFile(pathOf("long.txt"), ""));
    EXPECT_TRUE(fs::exists(folder / "long.txt"));
    EXPECT_EQ(fs::file_size(folder / "long.txt"), 0u);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"long.txt"});
}

TEST_F(TextFileAccessTest, WriteReportsFailureAndLeavesNothingBehind)
{
    EXPECT_FALSE(writeTextFile(utf8Of(folder / "no-such-folder" / "a.txt"), "abc"));
    EXPECT_FALSE(writeTextFile("", "abc"));
    EXPECT_FALSE(writeTextFile(utf8Of(folder.path()), "abc"));
    EXPECT_FALSE(writeTextFile(pathOf("cut") + "\0b"s, "abc"));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(TextFileAccessTest, OpensNonAsciiNames)
{
    const std::string name = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt";
    const std::string path = utf8Of(folder.path()) + "/" + name;
    ASSERT_TRUE(writeTextFile(path, "abc"));
    EXPECT_TRUE(fs::exists(folder / testing_host::pathFromUtf8(name)));
    EXPECT_EQ(readWhole(path), "abc");
    ASSERT_TRUE(writeTextFile(path, "replaced"));
    EXPECT_EQ(readWhole(path), "replaced");
}

TEST_F(TextFileAccessTest, NameThatIsNotUtf8OpensNothingOrTheSameFile)
{
    // Windows cannot convert such a name and opens nothing; POSIX passes the
    // bytes through. Either way, what is written reads back under that name.
    const std::string path = utf8Of(folder.path()) + "/bad\xFF.txt";
    if (writeTextFile(path, "abc"))
        EXPECT_EQ(readWhole(path), "abc");
    else
        EXPECT_FALSE(readWhole(path).has_value());
}

#if defined(__linux__)
TEST(TextFileAccessLinux, ReadsOnPastTheReportedLengthUpToTheBound)
{
    // Files under /proc report length 0 but have content: the same path as a
    // file that grew after its length was taken, and bounded the same way.
    const auto text = readWhole("/proc/self/status");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Name:"), std::string::npos);
    EXPECT_FALSE(readTextFile("/proc/self/status", 10).has_value());
}

TEST(TextFileAccessLinux, ReadErrorFailsTheWholeRead)
{
    // Reading this process's memory from address 0 fails at once (EIO):
    // nothing, not the empty text.
    EXPECT_FALSE(readWhole("/proc/self/mem").has_value());
}
#endif

#if !defined(_WIN32)
TEST_F(TextFileAccessTest, ReadRefusesFifosAndDevicesWithoutWaiting)
{
    // No writer is ever attached: an open that waited would hang here.
    ASSERT_EQ(mkfifo(pathOf("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(readWhole(pathOf("fifo")).has_value());
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"})
        EXPECT_FALSE(readWhole(device).has_value()) << device;
}

TEST_F(TextFileAccessTest, SaveKeepsModeBitsOfTheFileItReplaces)
{
    const auto file = folder / "mode.txt";
    writeBytes(file, "old");
    ASSERT_EQ(chmod(utf8Of(file).c_str(), 0640), 0);
    ASSERT_TRUE(writeTextFile(utf8Of(file), "new"));
    struct stat status;
    ASSERT_EQ(stat(utf8Of(file).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, getuid());
    EXPECT_EQ(readBytes(file), "new");
}

TEST_F(TextFileAccessTest, SaveKeepsOwnerAndGroupWhereTheProcessMaySetThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs the superuser";
    const auto file = folder / "owned.txt";
    writeBytes(file, "old");
    ASSERT_EQ(chown(utf8Of(file).c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(utf8Of(file).c_str(), 02751), 0); // set-group-ID survives the change of owner
    ASSERT_TRUE(writeTextFile(utf8Of(file), "new"));
    struct stat status;
    ASSERT_EQ(stat(utf8Of(file).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(status.st_mode & 07777, 02751u);
    EXPECT_EQ(readBytes(file), "new");
}

TEST_F(TextFileAccessTest, FileWithoutWritePermissionIsNotReplaced)
{
    // As an open for writing would: refused, unless the process is the
    // superuser, who may write any file.
    writeBytes(folder / "read-only.txt", "old");
    ASSERT_EQ(chmod(pathOf("read-only.txt").c_str(), 0444), 0);
    const bool written = writeTextFile(pathOf("read-only.txt"), "new");
    EXPECT_EQ(written, geteuid() == 0);
    EXPECT_EQ(readBytes(folder / "read-only.txt"), written ? "new" : "old");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"read-only.txt"});
}

TEST_F(TextFileAccessTest, NewFileGetsTheUsualModeUnderTheUmask)
{
    const mode_t previous = umask(027);
    const bool written = writeTextFile(pathOf("new.txt"), "text");
    umask(previous);
    ASSERT_TRUE(written);
    struct stat status;
    ASSERT_EQ(stat(pathOf("new.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(TextFileAccessTest, SymbolicLinkStaysALinkAndItsFileIsReplaced)
{
    fs::create_directory(folder / "real");
    writeBytes(folder / "real" / "target.txt", "old");
    fs::create_symlink("real/target.txt", folder / "link.txt"); // relative
    fs::create_symlink(folder / "link.txt", folder / "link-to-link.txt");

    ASSERT_TRUE(writeTextFile(pathOf("link-to-link.txt"), "new"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "link-to-link.txt"));
    EXPECT_EQ(readBytes(folder / "real" / "target.txt"), "new");

    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("real/later.txt", folder / "dangling.txt");
    ASSERT_TRUE(writeTextFile(pathOf("dangling.txt"), "created"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.txt"));
    EXPECT_EQ(readBytes(folder / "real" / "later.txt"), "created");

    // A loop of links names no file.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    EXPECT_FALSE(writeTextFile(pathOf("loop-a"), "x"));
}

TEST_F(TextFileAccessTest, HardLinkedFileIsWrittenInPlaceForEveryName)
{
    writeBytes(folder / "first.txt", "old text, longer than the new");
    fs::create_hard_link(folder / "first.txt", folder / "second.txt");
    ASSERT_TRUE(writeTextFile(pathOf("first.txt"), "new"));
    EXPECT_EQ(readBytes(folder / "first.txt"), "new");
    EXPECT_EQ(readBytes(folder / "second.txt"), "new");
    EXPECT_EQ(fs::hard_link_count(folder / "first.txt"), 2u);
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"first.txt", "second.txt"})); // no backup left
}

TEST_F(TextFileAccessTest, BackupLeftByAnInterruptedSaveInPlaceIsJudgedByTheNextSave)
{
    // A save in place that was killed leaves the file and the backup of its
    // old text, with a record of what the file held and what the save wrote.
    // The next save keeps the backup's text while it writes when the file is
    // a mix, and removes the backup when the new text is whole.
    writeBytes(folder / "first.txt", "new start, old tail");
    fs::create_hard_link(folder / "first.txt", folder / "second.txt");
    const std::string record = gmpi_sdk::platform::backupRecordLine(
        {gmpi_sdk::platform::digestOf("old text and its tail"), gmpi_sdk::platform::digestOf("new start, new tail")});
    writeBytes(folder / ".first.txt.textfile-backup", record + "old text and its tail");
    ASSERT_TRUE(writeTextFile(pathOf("first.txt"), "newest"));
    EXPECT_EQ(readBytes(folder / "second.txt"), "newest");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"first.txt", "second.txt"}));

    // One without a record, beside a text it does not hold: the file may be
    // a newer whole text, so neither is written over, and the save fails.
    writeBytes(folder / ".first.txt.textfile-backup", "old text");
    EXPECT_FALSE(writeTextFile(pathOf("first.txt"), "never written"));
    EXPECT_EQ(readBytes(folder / "first.txt"), "newest");
    EXPECT_EQ(readBytes(folder / ".first.txt.textfile-backup"), "old text");
    // Beside the very text it holds, it is superseded and goes.
    writeBytes(folder / ".first.txt.textfile-backup", "newest");
    ASSERT_TRUE(writeTextFile(pathOf("first.txt"), "after"));
    EXPECT_EQ(readBytes(folder / "second.txt"), "after");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"first.txt", "second.txt"}));

    // A replace removes such a backup too: it keeps a text older than the new one.
    writeBytes(folder / "single.txt", "mixed");
    writeBytes(folder / ".single.txt.textfile-backup", "old");
    ASSERT_TRUE(writeTextFile(pathOf("single.txt"), "new"));
    EXPECT_EQ(readBytes(folder / "single.txt"), "new");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"first.txt", "second.txt", "single.txt"}));
}

TEST_F(TextFileAccessTest, SaveRemovesTemporaryFilesOfSavesThatEndedAndNoOthers)
{
    const std::string ownProcess = [] {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(getpid()));
        return std::string(hex);
    }();
    const std::string deadMaker = ".textfile-save-7ffffffe0badc0de.tmp"; // no such process
    const std::string locked = ".textfile-save-7ffffffe00000001.tmp";    // a save still running holds it
    const std::string fresh = ".textfile-save-" + ownProcess + "00000002.tmp"; // its maker runs, unlocked
    const std::string notOurs = ".textfile-save-backup.tmp";                   // another pattern
    for (const std::string& name : {deadMaker, locked, fresh, notOurs})
        writeBytes(folder / name, "left over");
    const int holder = open(utf8Of(folder / locked).c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    writeBytes(folder / "notes.txt", "old");
    const bool written = writeTextFile(pathOf("notes.txt"), "new");
    close(holder);
    ASSERT_TRUE(written);
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{fresh, locked, notOurs, "notes.txt"}));
}

TEST_F(TextFileAccessTest, PathOfMoreThan4000BytesSavesAndLoadsAndOneTheSystemCannotOpenIsRefused)
{
    // Folder and temporary name together are longer than the system takes
    // in one path; the file's own path is not.
    fs::path deep = folder.path();
    while (utf8Of(deep).size() + 101 < 4000)
        deep /= std::string(100, 'd');
    deep /= std::string(4065 - utf8Of(deep).size() - 1, 'e');
    fs::create_directories(deep);
    const std::string file = utf8Of(deep / "notes.txt");
    ASSERT_EQ(file.size(), 4075u);

    ASSERT_TRUE(writeTextFile(file, "first"));
    ASSERT_TRUE(writeTextFile(file, "second, replacing"));
    EXPECT_EQ(readWhole(file), "second, replacing");

    // Its folder opens, and a file there could be made through it, but a
    // path of PATH_MAX bytes or more never opens again: refused, nothing
    // made.
    for (const size_t length : {size_t{PATH_MAX}, size_t{PATH_MAX} + 30})
    {
        SCOPED_TRACE(length);
        const std::string tooLong = utf8Of(deep) + "/" + std::string(length - utf8Of(deep).size() - 1, 'n');
        ASSERT_EQ(tooLong.size(), length);
        EXPECT_FALSE(writeTextFile(tooLong, "never loaded again"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(deep))
            names.push_back(utf8Of(entry.path().filename()));
        EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
    }
}

TEST_F(TextFileAccessTest, SaveToDevicesWritesInPlace)
{
    EXPECT_TRUE(writeTextFile("/dev/null", "into nothing"));
    // A full device fails the write, and the failure is reported.
    EXPECT_FALSE(writeTextFile("/dev/full", "no room"));
    // A FIFO without a reader fails at once instead of waiting for one.
    ASSERT_EQ(mkfifo(pathOf("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(writeTextFile(pathOf("fifo"), "nobody listens"));
}

TEST_F(TextFileAccessTest, MappedFileKeepsItsContentForWhoeverMappedIt)
{
    // A process that mapped the old file (a loaded library, say) keeps its
    // pages: the save replaces the name, not the file under the mapping.
    const std::string old(4096, 'o');
    writeBytes(folder / "mapped.txt", old);
    const int descriptor = open(pathOf("mapped.txt").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    void* pages = mmap(nullptr, old.size(), PROT_READ, MAP_SHARED, descriptor, 0);
    close(descriptor);
    ASSERT_NE(pages, MAP_FAILED);

    ASSERT_TRUE(writeTextFile(pathOf("mapped.txt"), "short"));
    EXPECT_EQ(std::string(static_cast<const char*>(pages), old.size()), old); // no SIGBUS, old bytes
    EXPECT_EQ(readBytes(folder / "mapped.txt"), "short");
    munmap(pages, old.size());
}

TEST_F(TextFileAccessTest, TextBeyondTheFileSizeLimitIsRefusedWithoutTheSignal)
{
    // Writing past the limit would raise SIGXFSZ and end the process.
    writeBytes(folder / "limited.txt", "old");
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit limited = previous;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool bigWritten = writeTextFile(pathOf("limited.txt"), std::string(1000, 'x'));
    const bool smallWritten = writeTextFile(pathOf("small.txt"), std::string(100, 'y'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);

    EXPECT_FALSE(bigWritten);
    EXPECT_EQ(readBytes(folder / "limited.txt"), "old");
    EXPECT_TRUE(smallWritten);
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"limited.txt", "small.txt"}));
}

// Makes the folder refuse new entries, even to the superuser where the file
// system allows (the immutable flag; other processes' permissions otherwise),
// or with the append-only flag, refuse only the removal of entries.
// Answers a function that undoes it, or nothing when it cannot be done.
class FolderLock
{
public:
    explicit FolderLock(const fs::path& folder, int flag = FS_IMMUTABLE_FL) : folder(folder), flag(flag)
    {
        if (geteuid() != 0)
        {
            locked = chmod(utf8Of(folder).c_str(), 0555) == 0;
            return;
        }
#if defined(__linux__)
        const int descriptor = open(utf8Of(folder).c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags |= flag;
            immutable = locked = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (descriptor >= 0)
            close(descriptor);
#endif
    }
    ~FolderLock()
    {
        if (!locked)
            return;
        if (!immutable)
        {
            chmod(utf8Of(folder).c_str(), 0755);
            return;
        }
#if defined(__linux__)
        const int descriptor = open(utf8Of(folder).c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags &= ~flag;
            ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        }
        if (descriptor >= 0)
            close(descriptor);
#endif
    }
    bool locked = false;

private:
    fs::path folder;
    int flag;
    bool immutable = false;
};

TEST_F(TextFileAccessTest, FolderThatAllowsNoNewFileRefusesTheSaveAndKeepsTheFile)
{
    // Writing in place would need a backup of the old text beside the file,
    // which such a folder cannot take: the file stays as it was.
    fs::create_directory(folder / "locked");
    writeBytes(folder / "locked" / "kept.txt", "old text");
    bool written = false;
    bool created = false;
    {
        FolderLock lock(folder / "locked");
        if (!lock.locked)
            GTEST_SKIP() << "cannot make a folder that refuses new files here (superuser on a file system "
                            "without the immutable flag)";
        written = writeTextFile(utf8Of(folder / "locked" / "kept.txt"), "new");
        created = writeTextFile(utf8Of(folder / "locked" / "other.txt"), "x");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(folder / "locked" / "kept.txt"), "old text");
    EXPECT_FALSE(created);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "locked"))
        names.push_back(utf8Of(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"kept.txt"});
}

TEST_F(TextFileAccessTest, AppendOnlyFolderRefusesTheSaveBeforeLeavingAnything)
{
    // No temporary file could be removed from it again.
    if (geteuid() != 0)
        GTEST_SKIP() << "setting the append-only flag needs the superuser";
    fs::create_directory(folder / "append");
    writeBytes(folder / "append" / "kept.txt", "old text");
    fs::create_hard_link(folder / "append" / "kept.txt", folder / "append" / "linked.txt");
    writeBytes(folder / "append" / "single.txt", "old text");
    std::vector<bool> written;
    {
        FolderLock lock(folder / "append", FS_APPEND_FL);
        if (!lock.locked)
            GTEST_SKIP() << "this file system has no append-only flag";
        for (const char* name : {"single.txt", "kept.txt", "new.txt"})
            written.push_back(writeTextFile(utf8Of(folder / "append" / name), "new"));
    }
    EXPECT_EQ(written, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(readBytes(folder / "append" / "single.txt"), "old text");
    EXPECT_EQ(readBytes(folder / "append" / "kept.txt"), "old text");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "append"))
        names.push_back(utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.txt", "linked.txt", "single.txt"}));
}
#endif

#if defined(_WIN32)
TEST_F(TextFileAccessTest, TextModeTranslatesLineEnds)
{
    writeBytes(folder / "crlf.txt", "a\r\nb\r\n");
    EXPECT_EQ(readWhole(pathOf("crlf.txt")), "a\nb\n");

    ASSERT_TRUE(writeTextFile(pathOf("lf.txt"), "a\nb\n"));
    EXPECT_EQ(readBytes(folder / "lf.txt"), "a\r\nb\r\n");
    // Replacing an existing file translates the same way.
    ASSERT_TRUE(writeTextFile(pathOf("lf.txt"), "c\n"));
    EXPECT_EQ(readBytes(folder / "lf.txt"), "c\r\n");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"crlf.txt", "lf.txt"}));
}

TEST_F(TextFileAccessTest, TextModeReadStopsAtCtrlZ)
{
    writeBytes(folder / "eof.txt", "ab\x1A" "cd");
    EXPECT_EQ(readWhole(pathOf("eof.txt")), "ab");
}

TEST_F(TextFileAccessTest, DevicesAreNotReadAsFilesButTakeWrites)
{
    EXPECT_FALSE(readWhole("NUL").has_value());
    EXPECT_TRUE(writeTextFile("NUL", "into nothing"));
}

TEST_F(TextFileAccessTest, FileHeldOpenByAnotherProgramIsSavedWhereItsSharingAllows)
{
    const std::wstring held = (folder / "held.txt").wstring();
    const auto holdAndSave = [&](DWORD sharing) {
        writeBytes(folder / "held.txt", "old text\r\n");
        const HANDLE other = CreateFileW(held.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(other, INVALID_HANDLE_VALUE);
        const bool written = writeTextFile(pathOf("held.txt"), "new\n");
        CloseHandle(other);
        return written;
    };

    // With delete sharing the file is replaced in one step; without it, the
    // replace is refused and the file is written in place, which the other
    // program's write sharing allows.
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                                DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}})
    {
        SCOPED_TRACE(sharing);
        EXPECT_TRUE(holdAndSave(sharing));
        EXPECT_EQ(readBytes(folder / "held.txt"), "new\r\n");
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"held.txt"});
    }

    // Shared for reading only: no replace and no write is allowed, the save
    // fails and the old text stays.
    EXPECT_FALSE(holdAndSave(FILE_SHARE_READ));
    EXPECT_EQ(readBytes(folder / "held.txt"), "old text\r\n");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"held.txt"});
}

TEST_F(TextFileAccessTest, ReadOnlyFileIsNotReplaced)
{
    writeBytes(folder / "locked.txt", "old");
    const std::wstring locked = (folder / "locked.txt").wstring();
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    const bool written = writeTextFile(pathOf("locked.txt"), "new");
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(folder / "locked.txt"), "old");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"locked.txt"});
}

TEST_F(TextFileAccessTest, TemporaryFileOfASaveIsPrivateAndGoesWithItsHandle)
{
    // While a save writes, nobody else can open its file; a killed save
    // closes the handle, and the file goes with it.
    std::wstring path;
    const gmpi_sdk::platform::SaveNames names{"textfile"};
    const HANDLE file = gmpi_sdk::platform::windows_save::createPrivateFile(folder.path().wstring(), true, names, path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(gmpi_sdk::platform::windows_save::isTemporaryName(fs::path(path).filename().wstring(), names));
    const HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD refused = GetLastError();
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(refused, DWORD{ERROR_SHARING_VIOLATION});
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);

    // Its access list grants its owner alone, and inherits nothing.
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                        &descriptor) == ERROR_SUCCESS)
    {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        // Wine keeps no access list of its own: it reports one made from the
        // Unix mode bits, never protected. Windows reports the one given.
        if (control & SE_DACL_PROTECTED)
        {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->AceCount, 1);
        }
        else
        {
            std::printf("note: the system reports no access list of its own here (Wine); not checked\n");
        }
        LocalFree(descriptor);
    }
    CloseHandle(file);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{});
}

TEST_F(TextFileAccessTest, SaveRemovesTemporaryFilesOfSavesThatEndedAndNoOthers)
{
    const std::string ended = ".textfile-save-7ffffffe0badc0de.tmp"; // no such process
    const std::string held = ".textfile-save-7ffffffe00000001.tmp";  // a save still running holds it
    const std::string notOurs = ".textfile-save-backup.tmp";
    for (const std::string& name : {ended, held, notOurs})
        writeBytes(folder / name, "left over");
    const HANDLE holder =
        CreateFileW((folder / held).wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    writeBytes(folder / "notes.txt", "old");
    const bool written = writeTextFile(pathOf("notes.txt"), "new");
    CloseHandle(holder);
    ASSERT_TRUE(written);
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{held, notOurs, "notes.txt"}));
}

TEST_F(TextFileAccessTest, PathLongerThanMaxPathSavesAndLoads)
{
    // Made through the long form; saved and loaded by the plain path.
    std::wstring deep = folder.path().wstring();
    for (int level = 0; level < 3; ++level)
    {
        deep += L"\\" + std::wstring(100, L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
    }
    const std::wstring file = deep + L"\\notes.txt";
    ASSERT_GT(file.size(), size_t{MAX_PATH});
    const std::string utf8 = utf8Of(fs::path(file));
    ASSERT_TRUE(writeTextFile(utf8, "first\n"));
    ASSERT_TRUE(writeTextFile(utf8, "second, replacing\n"));
    EXPECT_EQ(readWhole(utf8), "second, replacing\n");
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((L"\\\\?\\" + deep + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L".", L"..", L"notes.txt"}));
}

TEST_F(TextFileAccessTest, TwoSavesInPlaceAtOnceLeaveOneWholeText)
{
    // Held open without delete sharing, the file is written in place. Two
    // saves of it at once (each through a handle of its own, as two programs
    // would) take turns on the file's save lock: the file ends with one text
    // whole, each save answers true, or false having written nothing.
    writeBytes(folder / "held.txt", "old text\r\n");
    const HANDLE other = CreateFileW((folder / "held.txt").wstring().c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::string first;
    std::string second;
    for (int line = 0; first.size() < 3'000'000; ++line)
    {
        first += "first text, line " + std::to_string(line) + "\n";
        if (line % 2 == 0)
            second += "second text, line " + std::to_string(line) + "\n";
    }
    const auto onDisk = [](const std::string& text) {
        std::string translated;
        for (const char c : text)
            translated += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return translated;
    };
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        bool written[2] = {false, false};
        std::thread racing([&] { written[1] = writeTextFile(pathOf("held.txt"), second); });
        written[0] = writeTextFile(pathOf("held.txt"), first);
        racing.join();
        const std::string left = readBytes(folder / "held.txt");
        EXPECT_TRUE(left == onDisk(first) || left == onDisk(second)) << left.size() << " bytes";
        if (!written[0])
        {
            EXPECT_TRUE(left == onDisk(second));
        }
        if (!written[1])
        {
            EXPECT_TRUE(left == onDisk(first));
        }
        EXPECT_TRUE(written[0] || written[1]);
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"held.txt"});
    }
    CloseHandle(other);
}

TEST_F(TextFileAccessTest, LeftoverBackupBesideTheWholeNewTextGoesAndOneHeldByASaveIsLive)
{
    writeBytes(folder / "held.txt", "new\r\ntext\r\n");
    const HANDLE other = CreateFileW((folder / "held.txt").wstring().c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The record names the text as it lies on disk, CR LF and all.
    const std::string record =
        gmpi_sdk::platform::backupRecordLine({gmpi_sdk::platform::digestOf("old\r\n"),
                                              gmpi_sdk::platform::digestOf("new\r\ntext\r\n")});
    writeBytes(folder / ".held.txt.textfile-backup", record + "old\r\n");
    ASSERT_TRUE(writeTextFile(pathOf("held.txt"), "newest\n"));
    EXPECT_EQ(readBytes(folder / "held.txt"), "newest\r\n");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"held.txt"});

    // A backup another save holds open (without sharing) is live: this save
    // writes nothing.
    writeBytes(folder / ".held.txt.textfile-backup", record + "old\r\n");
    const HANDLE live = CreateFileW((folder / ".held.txt.textfile-backup").wstring().c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(writeTextFile(pathOf("held.txt"), "never written\n"));
    CloseHandle(live);
    EXPECT_EQ(readBytes(folder / "held.txt"), "newest\r\n");
    CloseHandle(other);
}

TEST_F(TextFileAccessTest, UnderWineASavedFileKeepsItsUnixModeAndWhatASaveMakesIsPrivate)
{
    if (!gmpi_sdk::platform::windows_save::runsUnderWine())
        GTEST_SKIP() << "not under Wine: there are no Unix mode bits to look at";
    const fs::path file = folder / "notes.txt";
    if (!testing_host::unixPathUnderWine(file))
        GTEST_SKIP() << "the test folder's Unix path cannot be handed to a Unix program (a space or quote)";

    // What the file system shows after the save, looked at from the Unix
    // side: the mode stays, whatever it was, and nothing else stays.
    for (const unsigned mode : {0600u, 0640u, 0644u, 0604u, 0660u, 0664u})
    {
        SCOPED_TRACE(mode);
        writeBytes(file, "old text\r\n");
        ASSERT_TRUE(testing_host::setUnixModeUnderWine(file, mode));
        ASSERT_TRUE(writeTextFile(pathOf("notes.txt"), "new text\n"));
        EXPECT_EQ(readBytes(file), "new text\r\n");
        EXPECT_EQ(testing_host::unixModeUnderWine(file), mode);
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"notes.txt"});
    }

    // While a save runs, its backup and its temporary file (made where it
    // replaces a file) are open to their owner alone.
    const fs::path backup = folder / ".notes.txt.textfile-backup";
    const HANDLE kept = gmpi_sdk::platform::windows_save::createBackupFile(backup.wstring());
    ASSERT_NE(kept, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(testing_host::unixModeUnderWine(backup), 0600u);
    gmpi_sdk::platform::windows_save::removeWhenClosed(kept);
    CloseHandle(kept);
    std::wstring temporary;
    const HANDLE written =
        gmpi_sdk::platform::windows_save::createPrivateFile(folder.path().wstring(), true, {"textfile"}, temporary);
    ASSERT_NE(written, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(testing_host::unixModeUnderWine(fs::path(temporary)), 0600u);
    CloseHandle(written);

    // A new file gets the mode Wine gives every new file (the umask's).
    const HANDLE plain = CreateFileW((folder / "plain.txt").wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    CloseHandle(plain);
    ASSERT_TRUE(writeTextFile(pathOf("new.txt"), "new file\n"));
    EXPECT_EQ(testing_host::unixModeUnderWine(folder / "new.txt"), testing_host::unixModeUnderWine(folder / "plain.txt"));
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"new.txt", "notes.txt", "plain.txt"}));
}

TEST_F(TextFileAccessTest, SaveThroughASymbolicLinkWritesTheFileItLeadsToAndKeepsTheLink)
{
    // Each kind of link this system can make: a Windows link (a reparse
    // point), and under Wine a Unix link, which is what Wine shows of one.
    struct LinkKind
    {
        const char* name;
        bool (*make)(const fs::path& link);
        bool (*isLink)(const fs::path& link);
        bool (*remove)(const fs::path& link);
    };
    const LinkKind kinds[] = {
        {"Windows link",
         [](const fs::path& link) {
             return CreateSymbolicLinkW(link.wstring().c_str(), L"real.txt",
                                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
                    GetFileAttributesW(link.wstring().c_str()) != INVALID_FILE_ATTRIBUTES;
         },
         [](const fs::path& link) {
             const DWORD attributes = GetFileAttributesW(link.wstring().c_str());
             return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
         },
         [](const fs::path& link) { return DeleteFileW(link.wstring().c_str()) != 0; }},
        {"Unix link",
         [](const fs::path& link) {
             return testing_host::makeUnixSymbolicLinkUnderWine("real.txt", link);
         },
         [](const fs::path& link) { return testing_host::isUnixSymbolicLink(link) == true; },
         testing_host::removeUnixNameUnderWine},
    };
    int tried = 0;
    for (const LinkKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        const TempFolder here;
        const fs::path link = here / "link.txt";
        writeBytes(here / "real.txt", "old text\r\n");
        if (!kind.make(link))
        {
            // Wine 8 answers CreateSymbolicLinkW with success and makes
            // nothing; Windows needs a privilege or the developer mode.
            std::printf("note: no %s could be made here; not checked\n", kind.name);
            continue;
        }
        ++tried;
        EXPECT_TRUE(writeTextFile(utf8Of(link), "new text\n"));
        EXPECT_EQ(readBytes(here / "real.txt"), "new text\r\n");
        EXPECT_TRUE(kind.isLink(link));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(here.path()))
            names.push_back(utf8Of(entry.path().filename()));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"link.txt", "real.txt"}));
        // Removed here: the temporary folder's removal does not stop at a
        // Unix link under Wine.
        EXPECT_TRUE(kind.remove(link));
    }
    if (tried == 0)
        GTEST_SKIP() << "no symbolic link of any kind could be made here";

    // A link to a missing file stays a link: the save fails (on Windows it
    // cannot open the file; under Wine a Unix link's text cannot be read to
    // create its file), and no regular file takes the link's place.
    const TempFolder here;
    const fs::path dangling = here / "dangling.txt";
    for (const LinkKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        if (!kind.make(dangling))
            continue;
        EXPECT_FALSE(writeTextFile(utf8Of(dangling), "new text\n"));
        EXPECT_TRUE(kind.isLink(dangling));
        EXPECT_FALSE(fs::exists(here / "real.txt"));
        EXPECT_TRUE(kind.remove(dangling));
    }
}

TEST_F(TextFileAccessTest, HiddenFileStaysHiddenAndHardLinkedFileIsWrittenForEveryName)
{
    writeBytes(folder / "hidden.txt", "old");
    const std::wstring hidden = (folder / "hidden.txt").wstring();
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(writeTextFile(pathOf("hidden.txt"), "new"));
    EXPECT_EQ(readBytes(folder / "hidden.txt"), "new");
    EXPECT_TRUE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    writeBytes(folder / "first.txt", "old text, longer than the new");
    if (!CreateHardLinkW((folder / "second.txt").wstring().c_str(), (folder / "first.txt").wstring().c_str(), nullptr))
        GTEST_SKIP() << "no hard links here";
    ASSERT_TRUE(writeTextFile(pathOf("first.txt"), "new"));
    EXPECT_EQ(readBytes(folder / "second.txt"), "new");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"first.txt", "hidden.txt", "second.txt"})); // no backup left
}
#endif
} // namespace
