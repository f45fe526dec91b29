/*
 * Compares a file's time, size and presence between looks to tell when a new build has stopped
 * changing, and makes the private copies that builds are loaded from. Each look leaves its stamp
 * for the next one. A change goes on being reported until accept makes the current stamp the
 * reference.
 */
#include "workbench/ModuleFileWatch.h"

#include <random>
#include <system_error>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host
{
ModuleFileWatch::ModuleFileWatch(std::filesystem::path watched) : file(std::move(watched))
{
    accept();
}

ModuleFileWatch::Stamp ModuleFileWatch::now() const
{
    Stamp stamp;
    std::error_code error;
    stamp.time = std::filesystem::last_write_time(file, error);
    // A file that vanishes between the two queries counts as absent, never as half a stamp.
    if (error)
        return Stamp{};
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return Stamp{};
    stamp.exists = true;
    return stamp;
}

bool ModuleFileWatch::changedAndSettled()
{
    const Stamp current = now();
    // With 100 bytes accepted and looks that find 40, 120 and 120, only the third answers true:
    // the second still differs from the look before it.
    const bool settled = lastLook && *lastLook == current;
    lastLook = current;
    return settled && current.exists && !(current == accepted);
}

void ModuleFileWatch::accept()
{
    accepted = now();
    lastLook = accepted;
}

namespace
{
// One folder for the copies of this run, in the system's temporary folder.
const std::filesystem::path& copyFolder()
{
    static const std::filesystem::path folder = [] {
        // Drawn once per process, so all copies of a run share a folder and another run gets its
        // own.
        std::random_device seed;
        return std::filesystem::temp_directory_path() / ("module-host-workbench-" + std::to_string(seed()));
    }();
    return folder;
}
} // namespace

ModuleCopy::ModuleCopy(const std::filesystem::path& original, int generation)
{
    std::error_code error;
    // The number keeps builds apart: build 2 of "a.so" becomes "2-a.so" while "1-a.so" may still
    // be loaded.
    copy = copyFolder() / (std::to_string(generation) + "-" + original.filename().string());
    std::filesystem::create_directories(copyFolder(), error);
    if (!error)
        std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        throw HostError("cannot copy the module '" + utf8FromPath(original) + "' to load it: " + error.message());
}

ModuleCopy::~ModuleCopy()
{
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    // The folder goes with its last copy.
    if (std::filesystem::is_empty(copy.parent_path(), ignored))
        std::filesystem::remove(copy.parent_path(), ignored);
}

std::string ModuleCopy::path() const
{
    return utf8FromPath(copy);
}
} // namespace module_host
