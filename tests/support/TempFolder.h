#pragma once

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object ends. Plus whole-file helpers that bypass text mode,
// so tests see the bytes exactly as they lie on disk.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace testing_host
{
class TempFolder
{
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

    // A fresh folder inside base.
    explicit TempFolder(const std::filesystem::path& base)
    {
        std::random_device entropy;
        static std::atomic<unsigned> sequence{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (;;)
        {
            const std::string name = "textfile-test-" + std::to_string(entropy()) + "-" +
                                     std::to_string(stamp) + "-" + std::to_string(sequence++);
            folder = base / name;
            if (std::filesystem::create_directory(folder))
                break;
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return folder / name; }

    // A folder in memory where the system has one (/dev/shm), else in the
    // temporary folder: for tests that save thousands of times, where every
    // save's sync to the disk would cost the suite's time and prove nothing.
    static std::filesystem::path inMemoryWherePossible()
    {
        // Under Wine the Linux folder is reached through the drive that maps
        // the root; on Windows itself no such folder exists.
        std::error_code error;
        const std::filesystem::path shared = "/dev/shm";
        if (std::filesystem::is_directory(shared, error))
            return shared;
        return std::filesystem::temp_directory_path();
    }

private:
    std::filesystem::path folder;
};

// The path as UTF-8 bytes in a plain string.
inline std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
} // namespace testing_host
