// module-host against files that fail: injected write, sync, close, rename
// and read errors (a library preloaded into the program), a full device, a
// small file system that fills up, a file-size limit, and files that are no
// files. A failed save must leave the old file byte for byte, leave no other
// file behind, send no save-done pulse, and end with exit status 1 and a
// message that says so; a failed load must print nothing.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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
        EXPECT_EQ(lines.back(), "module-host: '" + file.string() + "' was not written: the module sent no save-done pulse");
        EXPECT_FALSE(contains(result.err, "saveDone bool true")) << result.err;
        EXPECT_EQ(readFile(target), oldContent);
        EXPECT_EQ(namesIn(data), names);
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.at) + " errno " + std::to_string(c.error) + " after " + std::to_string(c.after));
        const ToolResult replacing =
            run({"--trace", "save", module, target.string()}, newText, fault(c.at, c.error, c.after));
        expectFailedSave(replacing, target, {"notes.txt"});

        // A new file is not created either.
        const ToolResult creating =
            run({"--trace", "save", module, (data / "new.txt").string()}, newText, fault(c.at, c.error, c.after));
        expectFailedSave(creating, data / "new.txt", {"notes.txt"});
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
    EXPECT_EQ(result.err, "module-host: '/dev/full' was not written: the module sent no save-done pulse\n");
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
              "module-host: '" + file.string() + "' was not written: the module sent no save-done pulse");
    EXPECT_EQ(readFile(file), oldContent);
    EXPECT_EQ(namesIn(small), std::vector<std::string>{"notes.txt"});

    // A text that fits is saved.
    const ToolResult fits = run({"save", module, file.string()}, "short");
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(readFile(file), "short");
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
} // namespace
} // namespace module_host_tests
