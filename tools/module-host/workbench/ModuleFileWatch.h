#pragma once

// Notices that a module file changed: its time, size or presence differ from
// those of the build last loaded, and have stayed the same for one look more,
// so a build that is still being written is not taken half done.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace module_host
{
class ModuleFileWatch
{
public:
    explicit ModuleFileWatch(std::filesystem::path file);

    // Called at each look (the workbench looks four times a second): true once
    // the file has changed since the last accepted build and is settled.
    bool changedAndSettled();
    // The file as it is now is the build in use (after a load, good or bad).
    void accept();

private:
    struct Stamp
    {
        bool exists = false;
        std::filesystem::file_time_type time{};
        uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp now() const;

    std::filesystem::path file;
    Stamp accepted;
    std::optional<Stamp> lastLook;
};

// A private copy of the module file for one load, removed when it ends: the
// workbench loads the copy, so a build may replace the file at any time, and
// the old build and the new one can be loaded side by side.
class ModuleCopy
{
public:
    // Throws HostError when the file cannot be copied.
    ModuleCopy(const std::filesystem::path& original, int generation);
    ~ModuleCopy();
    ModuleCopy(const ModuleCopy&) = delete;
    ModuleCopy& operator=(const ModuleCopy&) = delete;

    std::string path() const;

private:
    std::filesystem::path copy;
};
} // namespace module_host
