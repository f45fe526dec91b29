/*
 * Finds the files a module left behind by comparing folder listings taken before and after it ran.
 * The constructor takes the first listings, handedUnits() and handedPath() collect names in one
 * store shared by the whole process, and leftBehind() lists again and reports what is new. It
 * therefore has to be built before the module runs and asked after the unload.
 */
#include "Footprint.h"

#include <filesystem>
#include <system_error>

#include "HostKit.h"
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
// The parts of every name handed so far ("notes.txt" of "/home/a/notes.txt"),
// at most a few thousand; past that every entry counts as asked for.
struct HandedParts
{
    std::set<std::string, std::less<>> parts;
    bool full = false;
};

HandedParts& handed()
{
    static HandedParts all;
    return all;
}

void addParts(std::string_view name)
{
    HandedParts& all = handed();
    size_t start = 0;
    // The <= lets an empty name or a trailing separator end in one empty part, which is dropped
    // below.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // An empty part would match every entry in askedFor(), and "." every name with a dot, so
        // neither may be stored.
        if (!part.empty() && part != "." && part != ".." && part.size() <= 255)
        {
            // Once 65536 parts are held, only a new part sets full; a repeated one changes
            // nothing.
            if (all.parts.size() < 65536)
                all.parts.emplace(part);
            else if (all.parts.find(part) == all.parts.end())
                all.full = true;
        }
        start = end + 1;
    }
}

// A part may stand anywhere in the entry, so a handed "notes" also covers "notes.txt.bak".
bool askedFor(const std::string& entry)
{
    const HandedParts& all = handed();
    if (all.full)
        return true;
    for (const std::string& part : all.parts)
        if (entry.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

// A folder that can't be opened gives an empty set, and an error midway ends the walk with the
// entries found so far.
std::set<std::string> entriesBelow(const std::string& folder)
{
    std::set<std::string> found;
    std::error_code error;
    const std::filesystem::path base = pathFromUtf8(folder);
    for (auto at = std::filesystem::recursive_directory_iterator(base, error);
         !error && at != std::filesystem::recursive_directory_iterator(); at.increment(error))
        found.insert(utf8FromPath(at->path().lexically_relative(base)));
    return found;
}

// The this-> matters: the parameters of the same names have already been moved from when the
// folders are listed.
Footprint::Footprint(std::string workingFolder, std::string temporaryFolder)
    : workingFolder(std::move(workingFolder)),
      temporaryFolder(std::move(temporaryFolder)),
      workingBefore(entriesBelow(this->workingFolder)),
      temporaryBefore(entriesBelow(this->temporaryFolder))
{
}

void Footprint::handedUnits(std::string_view littleEndianUnits)
{
    // Less than one unit holds no name, and more than 4096 units isn't taken for one.
    if (littleEndianUnits.size() < 2 || littleEndianUnits.size() > 8192)
        return;
    addParts(utf8FromUtf16(
        unitsFromLittleEndian(reinterpret_cast<const unsigned char*>(littleEndianUnits.data()), littleEndianUnits.size())));
}

void Footprint::handedPath(std::string_view utf8)
{
    addParts(utf8);
}

std::vector<std::string> Footprint::leftBehind() const
{
    std::vector<std::string> left;
    // With "/w" and "/w/tmp" this is "tmp", which keeps the temporary folder's entries out of the
    // first loop.
    const std::string temporaryInside =
        utf8FromPath(pathFromUtf8(temporaryFolder).lexically_relative(pathFromUtf8(workingFolder)));
    for (const std::string& entry : entriesBelow(workingFolder))
    {
        if (workingBefore.count(entry) || entry.rfind(temporaryInside, 0) == 0 || askedFor(entry))
            continue;
        left.push_back("after the last release and the unload, \"" + entry +
                       "\" is in the host's current folder: the module made it, by a name the host never handed it");
    }
    // Handed names excuse nothing here: any new entry is reported.
    for (const std::string& entry : entriesBelow(temporaryFolder))
        if (!temporaryBefore.count(entry))
            left.push_back("after the last release and the unload, \"" + entry +
                           "\" is left in the temporary folder: the module made it and never removed it");
    return left;
}
} // namespace module_host::validate
