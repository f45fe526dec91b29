// module-host against files that fail: injected write, sync, close, rename
// and read errors (a library preloaded into the program), a full device, a
// small file system that fills up, a file-size limit, and files that are no
// files. A failed save must leave the old file byte for byte, leave no other
// file behind, send no save-done pulse, and end with exit status 1 and a
// message that says so; a failed load must print nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>
#include <linux/fs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <mpsdk/platform/BackupRecord.h>
#include <mpsdk/interfaces/SaveLock.h>

#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
namespace fs = std::filesystem;

constexpr int errorNoSpace = 28; // ENOSPC
constexpr int errorIo = 5;       // EIO
constexpr int errorTooBig = 27;  // EFBIG
constexpr int errorQuota = 122;  // EDQUOT

// Under the sanitizers the program is instrumented, and their runtime must
// come first among preloaded libraries: it is put in front when this test
// program has it loaded.
std::string preloadList()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        const size_t path = line.find('/');
        if (path != std::string::npos && line.find("/libasan.so", path) != std::string::npos)
            return line.substr(path) + ":" + FAULT_INJECTION_LIBRARY;
    }
    return FAULT_INJECTION_LIBRARY;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A text of the given size in bytes, lines of mixed scripts.
std::string textOfSize(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "line " + std::to_string(text.size()) + ": Grüße, мир, 世界\n";
    text.resize(bytes);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back(); // no cut sequence at the end
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

class FileFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = folder / "data";
        fs::create_directory(data);
        target = data / "notes.txt";
        writeFile(target, oldContent);
    }

    ToolResult run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt,
                   std::vector<std::pair<std::string, std::string>> environment = {})
    {
        ToolRun tool{std::move(arguments), std::move(input)};
        tool.environment = std::move(environment);
        return tool.run();
    }

    std::vector<std::pair<std::string, std::string>> fault(const char* at, int error, unsigned long long after = 0)
    {
        return {{"LD_PRELOAD", preloadList()},
                {"FAULT_FOLDER", data.string()},
                {"FAULT_AT", at},
                {"FAULT_ERRNO", std::to_string(error)},
                {"FAULT_AFTER", std::to_string(after)}};
    }

    // Everything a failed save must leave as it was, and say.
    void expectFailedSave(const ToolResult& result, const fs::path& file, const std::vector<std::string>& names)
    {
        EXPECT_FALSE(result.hung);
        EXPECT_EQ(result.signal, 0) << result.err;
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const auto lines = result.errLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), notWritten(file) + (fs::exists(file) ? "the file keeps its old text" : "no file was created"));
        EXPECT_FALSE(contains(result.err, "saveDone bool true")) << result.err;
        EXPECT_EQ(readFile(target), oldContent);
        EXPECT_EQ(namesIn(data), names);
    }

    static std::string notWritten(const fs::path& file)
    {
        return "module-host: '" + file.string() + "' was not written: the module sent no save-done pulse; ";
    }

    TemporaryFolder folder;
    fs::path data;
    fs::path target;
    const std::string oldContent = "the old text, which must survive\n";
    const std::string module = builtModulePath();
    const std::string newText = textOfSize(200'000);
};

TEST_F(FileFaults, FailedSaveLeavesTheOldFileAndNothingElse)
{
    const struct
    {
        const char* at;
        int error;
        unsigned long long after;
    } cases[] = {
        {"write", errorNoSpace, 0},      // full before the first byte
        {"write", errorNoSpace, 65536},  // full part-way through
        {"write", errorQuota, 1000},     // over quota
        {"write", errorTooBig, 100000},  // too big for the file system
        {"write", errorIo, 4096},        // a failing device
        {"sync", errorIo, 0},            // a write-back error shows at the sync
        {"close", errorIo, 0},           // ... or at the close (network file systems)
        {"rename", errorIo, 0},          // the replace itself fails
        {"rename", errorNoSpace, 0},
        {"linkat", errorIo, 0},          // naming the unnamed temporary file fails
        {"linkat", errorNoSpace, 0},
    };
    for (const bool unnamed : {true, false})
    {
        for (const auto& c : cases)
        {
            if (!unnamed && std::string(c.at) == "linkat")
                continue; // a named temporary file is never linked
            SCOPED_TRACE(std::string(c.at) + " errno " + std::to_string(c.error) + " after " +
                         std::to_string(c.after) + (unnamed ? ", unnamed temporary" : ", named temporary"));
            auto environment = fault(c.at, c.error, c.after);
            if (!unnamed)
                environment.emplace_back("FAULT_NO_TMPFILE", "1");
            const ToolResult replacing = run({"--trace", "save", module, target.string()}, newText, environment);
            expectFailedSave(replacing, target, {"notes.txt"});

            // A new file is not created either.
            const ToolResult creating =
                run({"--trace", "save", module, (data / "new.txt").string()}, newText, environment);
            expectFailedSave(creating, data / "new.txt", {"notes.txt"});
        }
    }
}

TEST_F(FileFaults, FolderSyncFailingAfterTheRenameLeavesASavedFile)
{
    // The rename has put the new text in place: the answer says so.
    for (const int error : {errorIo, 22 /* EINVAL: no folder sync here */})
    {
        SCOPED_TRACE(error);
        const ToolResult result = run({"--trace", "save", module, target.string()}, newText, fault("foldersync", error));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(contains(result.err, "saveDone bool true"));
        EXPECT_EQ(readFile(target), newText);
        EXPECT_EQ(namesIn(data), std::vector<std::string>{"notes.txt"});
        writeFile(target, oldContent);
    }
}

TEST_F(FileFaults, RefusedOwnerOrModeChangeSavesWithRightsNoWiderThanBefore)
{
    // As on vfat, exFAT and many network mounts.
    constexpr int errorNotPermitted = 1; // EPERM
    for (const bool unnamed : {true, false})
    {
        for (const char* at : {"fchmod", "fchown"})
        {
            SCOPED_TRACE(std::string(at) + (unnamed ? ", unnamed temporary" : ", named temporary"));
            writeFile(target, oldContent);
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            auto environment = fault(at, errorNotPermitted);
            if (!unnamed)
                environment.emplace_back("FAULT_NO_TMPFILE", "1");
            const ToolResult result = run({"save", module, target.string()}, newText, environment);
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(readFile(target), newText);
            EXPECT_EQ(namesIn(data), std::vector<std::string>{"notes.txt"});
            struct stat status;
            ASSERT_EQ(stat(target.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777 & ~0640u, 0u) << "wider than the old file";
            EXPECT_EQ(status.st_mode & 077 & ~040u, 0u);
        }
    }
}

TEST_F(FileFaults, FailedSaveInPlaceKeepsTheOldTextOrSaysWhereItIs)
{
    // A second name makes the save write in place, with a backup beside it.
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    const std::vector<std::string> names{"notes.txt", "other-name.txt"};
    // The backup takes the record line and the old text; then the file is written.
    const auto oldLength = static_cast<unsigned long long>(gmpi_sdk::platform::backupRecordLength + oldContent.size());

    // The backup cannot be written: the file is not touched.
    expectFailedSave(run({"save", module, target.string()}, newText, fault("write", errorNoSpace, 0)), target, names);

    // The file's write fails once, before its first byte or part-way: the
    // file keeps its old text, untouched or written back.
    for (const unsigned long long into : {0ull, 1000ull})
    {
        SCOPED_TRACE(into);
        auto once = fault("write", errorIo, oldLength + into);
        once.emplace_back("FAULT_TIMES", "1");
        expectFailedSave(run({"save", module, target.string()}, newText, once), target, names);
        EXPECT_EQ(readFile(otherName), oldContent);
    }

    // Every write after part of the new text fails, so does writing back: the
    // backup stays, holding the old text, and the message says where it is.
    const ToolResult stuck =
        run({"save", module, target.string()}, newText, fault("write", errorIo, oldLength + 1000));
    EXPECT_EQ(stuck.exitCode, 1);
    const fs::path backup = data / ".notes.txt.textfile-backup";
    EXPECT_EQ(stuck.errLines().back(), notWritten(target) +
                                           "the file may hold a mix of old and new text; its old text is kept in '" +
                                           backup.string() + "', after a first line that records the save");
    EXPECT_EQ(readFile(backup).substr(gmpi_sdk::platform::backupRecordLength), oldContent);

    // The next save takes the backup up and removes it when done.
    const ToolResult next = run({"save", module, target.string()}, "the next text");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(contains(next.err, "an interrupted save had left '" + backup.string() + "'")) << next.err;
    EXPECT_EQ(readFile(otherName), "the next text");
    EXPECT_EQ(namesIn(data), names);
}

// An empty text reaches the file by its length alone: a sync that fails
// after the file was cut must still bring the old text back, or keep it in
// the backup, never drop the backup as if nothing had been written.
TEST_F(FileFaults, EmptyTextSavedInPlaceWhoseSyncFailsKeepsTheOldText)
{
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    const std::vector<std::string> names{"notes.txt", "other-name.txt"};
    // The backup's sync passes; the file's sync after the cut fails.
    auto once = fault("sync", errorIo, 1);
    once.emplace_back("FAULT_TIMES", "1");
    expectFailedSave(run({"save", module, target.string()}, "", once), target, names);
    EXPECT_EQ(readFile(otherName), oldContent);

    // Every sync after the backup's fails, so does writing back: the backup
    // keeps the old text.
    const ToolResult stuck = run({"save", module, target.string()}, "", fault("sync", errorIo, 1));
    EXPECT_EQ(stuck.exitCode, 1);
    EXPECT_EQ(readFile(data / ".notes.txt.textfile-backup").substr(gmpi_sdk::platform::backupRecordLength),
              oldContent);
}

TEST_F(FileFaults, LeftoverBackupIsJudgedByItsRecordAndNeverRollsBackAWholeText)
{
    // What an interrupted save in place leaves: its backup (with or without
    // the record of what the file held and what the save wrote) beside the
    // file in any state. A later save, succeeding or failing part-way, must
    // leave the newest whole text; a backup it cannot judge stays untouched.
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    const fs::path backup = data / ".notes.txt.textfile-backup";
    const std::string older = "the text saved before, whole\n";
    const std::string interrupted = "the text the interrupted save wrote, longer than the one before\n";
    const std::string mix = interrupted.substr(0, 20) + older.substr(20);
    const std::string record = gmpi_sdk::platform::backupRecordLine(
        {gmpi_sdk::platform::digestOf(older), gmpi_sdk::platform::digestOf(interrupted)});
    const struct
    {
        const char* what;
        std::string file;
        std::string backupContent;
        std::string afterFailure; // what the file holds after a save that fails part-way
    } cases[] = {
        {"beside the old text", older, record + older, older},
        {"beside the new text", interrupted, record + older, interrupted},
        {"beside a mix", mix, record + older, older},
        {"beside a cut file", interrupted.substr(0, 10), record + older, older},
        {"without a record, beside its own text", older, older, older},
    };
    for (const auto& c : cases)
    {
        for (const bool fails : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (fails ? ", the next save fails part-way" : ", the next save succeeds"));
            writeFile(target, c.file);
            writeFile(backup, c.backupContent);
            std::vector<std::pair<std::string, std::string>> environment;
            if (fails)
            {
                // A new backup of a whole file, or the leftover's record
                // written again for a mix; then part of the text.
                const bool whole = c.file == older || c.file == interrupted;
                const size_t before = gmpi_sdk::platform::backupRecordLength + (whole ? c.file.size() : 0);
                environment = fault("write", errorIo, before + 1000);
                environment.emplace_back("FAULT_TIMES", "1");
            }
            const ToolResult result = run({"save", module, target.string()}, newText, environment);
            EXPECT_EQ(result.exitCode, fails ? 1 : 0) << result.err;
            EXPECT_TRUE(readFile(target) == (fails ? c.afterFailure : newText)) << readFile(target).size() << " bytes";
            EXPECT_TRUE(readFile(otherName) == readFile(target));
            EXPECT_EQ(namesIn(data), (std::vector<std::string>{"notes.txt", "other-name.txt"}));
        }
    }

    // A backup without a record beside a different text: the file may be a
    // mix or a newer whole text, and nothing tells which. Neither is
    // overwritten or removed, and the message says what to do.
    writeFile(target, interrupted);
    writeFile(backup, older);
    const ToolResult undecided = run({"save", module, target.string()}, newText);
    EXPECT_EQ(undecided.exitCode, 1);
    EXPECT_EQ(undecided.errLines().back(),
              notWritten(target) + "the file keeps its text; '" + backup.string() +
                  "', left by an earlier interrupted save, may hold the last whole text: compare the two, then remove it");
    EXPECT_EQ(readFile(target), interrupted);
    EXPECT_EQ(readFile(backup), older);
}

TEST_F(FileFaults, BackupThatCannotBeRemovedIsReportedAndClearedByTheNextSave)
{
    // The new text is whole, so the save is done; its backup stays (here: an
    // unlink that fails) and is said to stay. Its record names the text now
    // in the file, so the next save removes it and rolls nothing back.
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    const fs::path backup = data / ".notes.txt.textfile-backup";
    const ToolResult saved = run({"save", module, target.string()}, newText, fault("unlinkat", errorIo));
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_TRUE(contains(saved.err, "its backup '" + backup.string() +
                                        "' could not be removed; the next save of the file removes it"))
        << saved.err;
    EXPECT_TRUE(readFile(target) == newText);
    ASSERT_TRUE(fs::exists(backup));

    // The next save fails part-way, after the leftover went and a new backup
    // was made: the file keeps the text just saved.
    auto failing = fault("write", errorIo, gmpi_sdk::platform::backupRecordLength + newText.size() + 1000);
    failing.emplace_back("FAULT_TIMES", "1");
    const ToolResult failed = run({"save", module, target.string()}, textOfSize(5000), failing);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(readFile(target) == newText);
    EXPECT_EQ(namesIn(data), (std::vector<std::string>{"notes.txt", "other-name.txt"}));
}

// Holds the lock a save in place takes on a file, as a save that runs does.
class SaveLockHolder
{
public:
    explicit SaveLockHolder(const fs::path& file) : descriptor(open(file.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock range{};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = static_cast<off_t>(gmpi_sdk::platform::saveLockOffset);
        range.l_len = static_cast<off_t>(gmpi_sdk::platform::saveLockLength);
        held = descriptor >= 0 && fcntl(descriptor, F_OFD_SETLK, &range) == 0;
    }
    ~SaveLockHolder()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
    SaveLockHolder(const SaveLockHolder&) = delete;
    SaveLockHolder& operator=(const SaveLockHolder&) = delete;
    bool held = false;

private:
    int descriptor;
};

TEST_F(FileFaults, SaveInPlaceWhileAnotherSaveRunsWaitsThenFailsWithoutWriting)
{
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    SaveLockHolder running(otherName); // the other save came through the other name
    ASSERT_TRUE(running.held);
    const ToolResult result = run({"--trace", "save", module, target.string()}, newText);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_FALSE(contains(result.err, "saveDone bool true"));
    EXPECT_EQ(result.errLines().back(),
              notWritten(target) + "the file keeps its old text (another save of this file is running)");
    EXPECT_EQ(readFile(target), oldContent);
    EXPECT_EQ(namesIn(data), (std::vector<std::string>{"notes.txt", "other-name.txt"}));
}

TEST_F(FileFaults, TwoSavesInPlaceAtOnceLeaveOneWholeText)
{
    // Two savers of one hard-linked file, through the same name or through
    // its two names, started together many times, with and without unnamed
    // temporary files: the file always ends with one of the two texts whole,
    // each saver answers success (it waited its turn) or a clean failure.
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    const std::string first = textOfSize(1'500'000);
    const std::string second = "the second text\n" + textOfSize(900'000);
    int waited = 0;
    for (const bool unnamed : {true, false})
    {
        for (int round = 0; round < 12; ++round)
        {
            const bool sameName = round % 2 == 0;
            SCOPED_TRACE("round " + std::to_string(round) + (sameName ? ", one name" : ", two names") +
                         (unnamed ? ", unnamed temporary" : ", named temporary"));
            writeFile(target, oldContent);
            auto environment = fault("none", 0);
            if (!unnamed)
                environment.emplace_back("FAULT_NO_TMPFILE", "1");
            ToolResult results[2];
            std::thread other([&] {
                results[1] = run({"save", module, (sameName ? target : otherName).string()}, second, environment);
            });
            results[0] = run({"save", module, target.string()}, first, environment);
            other.join();
            for (const ToolResult& result : results)
            {
                EXPECT_FALSE(result.hung);
                EXPECT_TRUE(result.exitCode == 0 ||
                            (result.exitCode == 1 && contains(result.err, "another save of this file is running")))
                    << result.err;
            }
            const std::string left = readFile(target);
            EXPECT_TRUE(left == first || left == second) << left.size() << " bytes";
            if (results[0].exitCode != 0)
            {
                EXPECT_TRUE(left == second);
            }
            if (results[1].exitCode != 0)
            {
                EXPECT_TRUE(left == first);
            }
            waited += results[0].exitCode == 0 && results[1].exitCode == 0;
            EXPECT_EQ(namesIn(data), (std::vector<std::string>{"notes.txt", "other-name.txt"}));
        }
    }
    EXPECT_GT(waited, 0) << "no saver ever waited for the other";
}

TEST_F(FileFaults, SaveInPlaceKilledAtAnyStepWhileAnotherRunsLeavesAWholeText)
{
    // One saver ends at each of its steps in turn while a second saves the
    // same file. Afterwards the file holds one whole text (the old one or
    // either new one), or a backup beside it keeps one; the next save ends
    // with only the file.
    const fs::path otherName = data / "other-name.txt";
    fs::create_hard_link(target, otherName);
    const fs::path backup = data / ".notes.txt.textfile-backup";
    const std::string killedText = textOfSize(300'000);
    const std::string otherText = "the text of the save that lives\n" + textOfSize(200'000);
    const std::vector<std::string> names{"notes.txt", "other-name.txt"};
    int step = 1;
    for (;; ++step)
    {
        SCOPED_TRACE("kill at step " + std::to_string(step));
        writeFile(target, oldContent);
        auto environment = fault("none", 0);
        environment.emplace_back("FAULT_KILL_AT", std::to_string(step));
        ToolResult killed;
        ToolResult lives;
        std::thread other([&] { lives = run({"save", module, target.string()}, otherText); });
        killed = run({"save", module, target.string()}, killedText, environment);
        other.join();
        EXPECT_TRUE(lives.exitCode == 0 ||
                    (lives.exitCode == 1 && contains(lives.err, "another save of this file is running")))
            << lives.err;
        const std::string left = readFile(target);
        const bool whole = left == oldContent || left == killedText || left == otherText;
        if (!whole)
        {
            ASSERT_TRUE(fs::exists(backup)) << left.size() << " bytes and no backup";
            const std::string body = readFile(backup).substr(gmpi_sdk::platform::backupRecordLength);
            EXPECT_TRUE(body == oldContent || body == otherText) << body.size() << " bytes";
        }
        // A save that succeeded is never undone: the file holds its text, or
        // a later one, the killed save's (whole, or a mix kept in a backup).
        if (lives.exitCode == 0)
        {
            EXPECT_NE(left, oldContent) << "a save that succeeded was rolled back";
        }

        const ToolResult next = run({"save", module, target.string()}, "the next text");
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(readFile(target), "the next text");
        EXPECT_EQ(namesIn(data), names);
        if (killed.signal != SIGKILL)
            break;
        if (step > 200)
            FAIL() << "the save never ends";
    }
    EXPECT_GT(step, 5);
}

TEST_F(FileFaults, SaveKilledAtAnyStepLeavesOldOrNewTextAndTheNextSaveOnlyTheFile)
{
    // Each step of a save (every call on the folder's files) once, the old
    // file there first; after each kill, a plain save must clean up.
    const std::string newer = textOfSize(20'000);
    for (const bool linked : {false, true})
    {
        for (const bool unnamed : {true, false})
        {
            std::vector<std::string> names{"notes.txt"};
            if (linked)
                names.push_back("other-name.txt");
            int step = 1;
            for (;; ++step)
            {
                SCOPED_TRACE("kill at step " + std::to_string(step) + (linked ? ", two names" : ", one name") +
                             (unnamed ? ", unnamed temporary" : ", named temporary"));
                fs::remove(data / "other-name.txt");
                writeFile(target, oldContent);
                ASSERT_EQ(chmod(target.c_str(), 0600), 0);
                if (linked)
                    fs::create_hard_link(target, data / "other-name.txt");
                auto environment = fault("none", 0);
                environment.emplace_back("FAULT_KILL_AT", std::to_string(step));
                if (!unnamed)
                    environment.emplace_back("FAULT_NO_TMPFILE", "1");
                const ToolResult killed = run({"save", module, target.string()}, newer, environment);
                if (killed.signal != SIGKILL)
                {
                    EXPECT_EQ(killed.exitCode, 0) << killed.err;
                    EXPECT_EQ(readFile(target), newer);
                    EXPECT_EQ(namesIn(data), names);
                    break;
                }
                // Whatever the kill left is private and whole: the file holds
                // the old or the new text, or a backup beside it the old one.
                const fs::path backup = data / ".notes.txt.textfile-backup";
                const std::string left = readFile(target);
                if (fs::exists(backup))
                    EXPECT_EQ(readFile(backup).substr(gmpi_sdk::platform::backupRecordLength), oldContent);
                else
                    EXPECT_TRUE(left == oldContent || left == newer) << left.size() << " bytes";
                for (const auto& entry : fs::directory_iterator(data))
                    EXPECT_EQ(fs::status(entry).permissions() & (fs::perms::group_all | fs::perms::others_all),
                              fs::perms::none)
                        << entry.path();

                const ToolResult next = run({"save", module, target.string()}, "second save");
                EXPECT_EQ(next.exitCode, 0) << next.err;
                EXPECT_EQ(readFile(target), "second save");
                EXPECT_EQ(namesIn(data), names);
                if (step > 200)
                    FAIL() << "the save never ends";
            }
            EXPECT_GT(step, 5); // the kills reached the save's own steps
        }
    }
}


TEST_F(FileFaults, SaveSucceedsWhenTheInjectedFaultIsNeverReached)
{
    // The preloaded library passes calls through until its mark.
    const ToolResult result = run({"save", module, target.string()}, newText, fault("write", errorNoSpace, 1u << 30));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(target), newText);
    EXPECT_EQ(namesIn(data), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileFaults, ReadErrorFailsTheLoadAsAWhole)
{
    writeFile(target, newText);
    for (const unsigned long long after : {0ull, 5000ull})
    {
        SCOPED_TRACE(after);
        for (const char* command : {"load", "open"})
        {
            const ToolResult result = run({command, module, target.string()}, std::nullopt, fault("read", errorIo, after));
            EXPECT_FALSE(result.hung);
            EXPECT_EQ(result.exitCode, 1) << result.err;
            EXPECT_TRUE(result.out.empty()) << "a part of the file was passed off as the whole";
            EXPECT_EQ(result.err, "module-host: the module sent no text for '" + target.string() + "': reading it fails\n");
        }
    }
}

TEST_F(FileFaults, SaveToAFullDeviceFails)
{
    const ToolResult result = run({"save", module, "/dev/full"}, newText);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, notWritten("/dev/full") + "it is not a regular file\n");
}

TEST_F(FileFaults, SaveOnAFileSystemThatFillsUp)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs the superuser";
    const fs::path small = folder / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};

    const fs::path file = small / "notes.txt";
    writeFile(file, oldContent);
    const ToolResult result = run({"--trace", "save", module, file.string()}, newText);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_FALSE(contains(result.err, "saveDone bool true"));
    EXPECT_EQ(result.errLines().back(),
              notWritten(file) + "the file keeps its old text (no space left on the file system)");
    EXPECT_EQ(readFile(file), oldContent);
    EXPECT_EQ(namesIn(small), std::vector<std::string>{"notes.txt"});

    // A text that fits is saved.
    const ToolResult fits = run({"save", module, file.string()}, "short");
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(readFile(file), "short");
}

TEST_F(FileFaults, SaveOnANearlyFullCopyOnWriteFileSystemIsRefusedBeforeWritingOrWhole)
{
    // btrfs writes every changed block anew: even bytes written over old
    // ones need free space there. A save that cannot have its room is
    // refused before a byte is written and leaves nothing; one that fits is
    // saved whole. Both paths: a file with one name (replaced) and one with
    // two (written in place, with a backup).
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a loop device needs the superuser";
    if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mkfs.btrfs is not installed (btrfs-progs)";
    const fs::path image = folder / "btrfs.img";
    const fs::path mounted = folder / "btrfs";
    fs::create_directory(mounted);
    {
        std::ofstream(image).close();
    }
    fs::resize_file(image, 128u << 20);
    ASSERT_EQ(std::system(("mkfs.btrfs -q -f '" + image.string() + "' >/dev/null 2>&1").c_str()), 0);
    if (std::system(("mount -o loop '" + image.string() + "' '" + mounted.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "loop mounts are not allowed here";
    struct Unmount
    {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mounted};

    const auto freeBytes = [&] {
        ::sync();
        struct statvfs system;
        return statvfs(mounted.c_str(), &system) == 0
                   ? static_cast<unsigned long long>(system.f_bavail) * system.f_frsize
                   : 0ull;
    };
    const std::string small = textOfSize(2 << 10);
    struct Case
    {
        const char* name;
        bool hardLinked;
        size_t oldBytes;
        size_t largeBytes;
        unsigned long long leftKiB; // free space left before the saves
    };
    const Case cases[] = {
        {"one name, replaced", false, 16 << 10, 2 << 20, 600},
        {"two names, written in place, growing", true, 16 << 10, 2 << 20, 600},
        // The backup fits, and nothing grows: only copy on write needs the
        // room for the bytes written over.
        {"two names, written in place, over old bytes", true, 1 << 20, 900 << 10, 1600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string old = textOfSize(c.oldBytes);
        const std::string large = textOfSize(c.largeBytes);
        const fs::path space = mounted / "space";
        fs::create_directory(space);
        const fs::path file = space / "notes.txt";
        writeFile(file, old);
        std::vector<std::string> names{"notes.txt"};
        if (c.hardLinked)
        {
            fs::create_hard_link(file, space / "other.txt");
            names.push_back("other.txt");
        }
        // Filled to within a few hundred KiB.
        for (int filler = 0; freeBytes() > ((c.leftKiB + 200) << 10) && filler < 8; ++filler)
        {
            const std::string name = "filler" + std::to_string(filler);
            const int descriptor = ::open((mounted / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(descriptor, 0);
            const unsigned long long room = freeBytes();
            EXPECT_EQ(fallocate(descriptor, 0, 0, static_cast<off_t>(room - (c.leftKiB << 10))), 0)
                << std::strerror(errno);
            ::close(descriptor);
        }
        const unsigned long long left = freeBytes();
        ASSERT_LT(left, (c.leftKiB + 400) << 10);
        ASSERT_GT(left, (c.leftKiB - 200) << 10);
        std::printf("note: %llu KiB left on the btrfs image\n", left >> 10);

        const ToolResult refused = run({"--trace", "save", module, file.string()}, large);
        EXPECT_EQ(refused.exitCode, 1) << refused.errLines().back();
        EXPECT_FALSE(contains(refused.err, "saveDone bool true"));
        ASSERT_FALSE(refused.errLines().empty());
        EXPECT_TRUE(contains(refused.errLines().back(), notWritten(file) + "the file keeps its old text"))
            << refused.err;
        EXPECT_TRUE(readFile(file) == old) << "the old text changed";
        EXPECT_EQ(namesIn(space), names); // no backup, no temporary file

        const ToolResult fits = run({"save", module, file.string()}, small);
        EXPECT_EQ(fits.exitCode, 0) << fits.err;
        EXPECT_TRUE(readFile(file) == small) << "not the new text";
        if (c.hardLinked)
        {
            EXPECT_TRUE(readFile(space / "other.txt") == small) << "not the new text through the other name";
        }
        EXPECT_EQ(namesIn(space), names);
        fs::remove_all(space);
        for (int filler = 0; filler < 8; ++filler)
            fs::remove(mounted / ("filler" + std::to_string(filler)));
    }
}

TEST_F(FileFaults, NameTheFileSystemRefusesSaysWhy)
{
    // exFAT (here through FUSE, as on many desktops) refuses control
    // characters and " * : < > ? \ | in names: the save fails, nothing is
    // made, and the message names the character.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a loop device needs the superuser";
    if (std::system("command -v mkfs.exfat >/dev/null 2>&1 && command -v mount.exfat-fuse >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mkfs.exfat or mount.exfat-fuse is not installed (exfatprogs, exfat-fuse)";
    const fs::path image = folder / "exfat.img";
    const fs::path mounted = folder / "exfat";
    fs::create_directory(mounted);
    std::ofstream(image).close();
    fs::resize_file(image, 8u << 20);
    ASSERT_EQ(std::system(("mkfs.exfat '" + image.string() + "' >/dev/null 2>&1").c_str()), 0);
    if (std::system(("mount -t exfat-fuse -o loop '" + image.string() + "' '" + mounted.string() +
                     "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "loop mounts of FUSE file systems are not allowed here";
    struct Unmount
    {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mounted};

    const struct
    {
        std::string name;
        std::string character;
    } cases[] = {
        {"two\nlines.txt", "a line feed (U+000A)"},
        {"a\tb.txt", "a tab (U+0009)"},
        {"what?.txt", "the character '?'"},
        {"a:b.txt", "the character ':'"},
        {"star*.txt", "the character '*'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = mounted / c.name;
        const ToolResult result = run({"save", module, file.string()}, "text");
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(result.err, notWritten(file) + "no file was created (its name holds " + c.character +
                                  ", which this file system may not allow (FAT, exFAT and NTFS with Windows names "
                                  "do not))\n");
        EXPECT_EQ(namesIn(mounted), std::vector<std::string>{});
    }
    const ToolResult plain = run({"save", module, (mounted / "plain.txt").string()}, "text");
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(namesIn(mounted), std::vector<std::string>{"plain.txt"});
}

TEST_F(FileFaults, SaveBeyondTheFileSizeLimitFailsWithoutTheSignal)
{
    ToolRun tool{{"save", module, target.string()}, newText};
    tool.fileSizeLimit = 10000;
    const ToolResult result = tool.run();
    EXPECT_EQ(result.signal, 0) << "ended by SIGXFSZ";
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(readFile(target), oldContent);
    EXPECT_EQ(namesIn(data), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileFaults, FailedWriteOfStandardOutputIsReported)
{
    writeFile(target, newText);
    ToolRun tool{{"load", module, target.string()}};
    tool.outputTo = "/dev/full";
    const ToolResult result = tool.run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(contains(result.err, "module-host: cannot write standard output")) << result.err;
}

TEST_F(FileFaults, FifosAndDevicesAreRefusedAtOnce)
{
    // Nobody ever writes into the FIFO: a program that waited on it would hang.
    const fs::path fifo = data / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo.string(), std::string("/dev/zero"), std::string("/dev/urandom")})
    {
        SCOPED_TRACE(file);
        for (const char* command : {"load", "open"})
        {
            const ToolResult result = run({command, module, file});
            EXPECT_FALSE(result.hung);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_TRUE(result.out.empty());
            EXPECT_TRUE(contains(result.err, "it is not a regular file")) << result.err;
        }
    }
    // Saving into a FIFO nobody reads fails at once too.
    const ToolResult saved = run({"save", module, fifo.string()}, "text");
    EXPECT_FALSE(saved.hung);
    EXPECT_EQ(saved.exitCode, 1);
}

TEST_F(FileFaults, FileLongerThanATextPinCarriesIsRefusedUnread)
{
    // Sparse: refused by its length, no disk and no memory used.
    const fs::path huge = data / "huge.txt";
    writeFile(huge, "");
    std::error_code error;
    fs::resize_file(huge, 3ull * 0x3FFFFFFF + 1, error);
    if (error)
        GTEST_SKIP() << "cannot make a sparse file of 3 GiB here: " << error.message();
    const ToolResult result = run({"load", module, huge.string()});
    EXPECT_FALSE(result.hung);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(contains(result.err, "more than a text pin can carry")) << result.err;
}
// Watches a folder as another user: opens every file that appears in it as
// soon as it appears, keeps it open (an open file stays readable whatever
// its rights become later), and at the end counts those holding the marker.
// Runs in a forked child under an unprivileged uid until stop is closed.
int watchAsAnotherUser(const fs::path& folder, const std::string& marker, int ready, int stop)
{
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        return 200;
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        return 201;
    (void)!write(ready, "r", 1);
    std::vector<int> opened;
    alignas(struct inotify_event) char events[8192];
    for (bool watching = true; watching;)
    {
        struct pollfd waiting[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0)
            return 202;
        watching = !waiting[1].revents;
        const ssize_t got = waiting[0].revents ? read(watch, events, sizeof events) : 0;
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            const int file = event->len ? open((folder / event->name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            if (file >= 0)
                opened.push_back(file);
        }
    }
    int seen = 0;
    std::vector<char> bytes(1 << 16);
    for (const int file : opened)
    {
        const ssize_t got = pread(file, bytes.data(), bytes.size(), 0);
        if (got > 0 && std::string(bytes.data(), static_cast<size_t>(got)).find(marker) != std::string::npos)
            ++seen;
        close(file);
    }
    return seen > 100 ? 100 : seen;
}

TEST_F(FileFaults, AnotherUserNeverReadsAPrivateTextWhileItIsSaved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs the superuser";
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(data.c_str(), 0755), 0);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string marker = "private, for the owner only";
    std::string secret;
    while (secret.size() < 400'000)
        secret += marker + "\n";

    int ready[2];
    int stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0)
    {
        close(stop[1]);
        _exit(watchAsAnotherUser(data, marker, ready[1], stop[0]));
    }
    close(stop[0]);
    close(ready[1]);
    char signal = 0;
    const bool watching = read(ready[0], &signal, 1) == 1;
    close(ready[0]);
    if (watching)
    {
        for (int save = 0; save < 10; ++save)
        {
            auto environment = fault("none", 0);
            if (save % 2)
                environment.emplace_back("FAULT_NO_TMPFILE", "1"); // a named temporary file
            const ToolResult result = run({"save", module, target.string()}, secret + std::to_string(save), environment);
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }
    }
    close(stop[1]);
    int status = 0;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) >= 200)
        GTEST_SKIP() << "cannot watch the folder as an unprivileged user here (step " << WEXITSTATUS(status) - 200 << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "times another user read the private text while it was saved";
    struct stat saved;
    ASSERT_EQ(stat(target.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(target), secret + "9");
}

TEST_F(FileFaults, AppendOnlyFolderFailsTheSaveAndSaysWhy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "setting the append-only flag needs the superuser";
    const int descriptor = open(data.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    int flags = 0;
    if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_APPEND_FL, ioctl(descriptor, FS_IOC_SETFLAGS, &flags)) != 0)
    {
        close(descriptor);
        GTEST_SKIP() << "this file system has no append-only flag";
    }
    const ToolResult result = run({"save", module, target.string()}, newText);
    flags &= ~FS_APPEND_FL;
    ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    close(descriptor);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errLines().back(),
              notWritten(target) +
                  "the file keeps its old text (its folder is append-only: a temporary file could never be removed from it)");
    EXPECT_EQ(readFile(target), oldContent);
    EXPECT_EQ(namesIn(data), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileFaults, FailedLoadsSayWhy)
{
    fs::create_symlink("loop-b", data / "loop-a");
    fs::create_symlink("loop-a", data / "loop-b");
    const std::string tooLong = (data / std::string(300, 'n')).string();
    const struct
    {
        std::string file;
        std::string reason;
    } cases[] = {
        {(data / "loop-a").string(), "its path is a loop of symbolic links"},
        {tooLong, "its name is too long for the system"},
        {(data / "missing.txt").string(), "no such file"},
        {(data / "notes.txt" / "below").string(), "a part of its path is not a folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const ToolResult loaded = run({"load", module, c.file});
        EXPECT_EQ(loaded.exitCode, 1);
        EXPECT_EQ(loaded.err, "module-host: cannot read '" + c.file + "': " + c.reason + "\n");
        if (c.reason == "no such file")
            continue; // a save creates it
        const ToolResult saved = run({"save", module, c.file}, "text");
        EXPECT_EQ(saved.exitCode, 1);
        EXPECT_TRUE(contains(saved.err, "(" + c.reason + ")")) << saved.err;
    }
}

TEST_F(FileFaults, LoadThatRunsOutOfMemorySaysSo)
{
    if (SANITIZED_BUILD)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit this test sets";
    // Sparse files of zero bytes, valid UTF-8, under a limit of 600 MiB of
    // address space: the largest is refused by its length against the
    // memory left, the others run out of memory on the way (in the module,
    // while the pins carry the text, or in module-host itself), and each
    // says so with the file's size.
    for (const unsigned long long size : {80'000'000ull, 100'000'000ull, 130'000'000ull, 300'000'000ull})
    {
        SCOPED_TRACE(size);
        const fs::path big = data / "big.txt";
        writeFile(big, "");
        std::error_code error;
        fs::resize_file(big, size, error);
        if (error)
            GTEST_SKIP() << "cannot make a sparse file here: " << error.message();
        ToolRun tool{{"load", module, big.string()}};
        tool.addressSpaceLimit = 600ull << 20;
        const ToolResult result = tool.run();
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(result.out.empty());
        const std::string sent = "module-host: the module sent no text for '" + big.string() + "': the file holds " +
                                 std::to_string(size) + " bytes, more than the memory left to read it\n";
        const std::string held = "module-host: '" + big.string() + "' could not be read whole: the file holds " +
                                 std::to_string(size) + " bytes, more than the memory left to read it and hold its text\n";
        EXPECT_TRUE(result.err == sent || result.err == held) << result.err;
        if (size == 300'000'000ull)
        {
            EXPECT_EQ(result.err, sent);
        }
    }
}
} // namespace
} // namespace module_host_tests
