#pragma once

// The module's footprint on the file system: what a group's child finds in
// its working folder (its current folder) and in its temporary folder once
// every object is released and the library unloaded, against what was there
// before. A host asks a module to write files by the names it hands it (a
// path on a pin, a chosen file): an entry whose name holds a part of no such
// name was never asked for, and fails. The temporary folder is the child's
// own, so that anything left there is the module's.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace module_host::validate
{
class Footprint
{
public:
    // Lists both folders now.
    Footprint(std::string workingFolder, std::string temporaryFolder);

    // A text the host handed the module (the units of a pin value, or a
    // path as UTF-8): names the module may make files by.
    static void handedUnits(std::string_view littleEndianUnits);
    static void handedPath(std::string_view utf8);

    // What is new since the start and asked for by no name the host handed,
    // one line each.
    std::vector<std::string> leftBehind() const;

private:
    std::string workingFolder;
    std::string temporaryFolder;
    std::set<std::string> workingBefore;
    std::set<std::string> temporaryBefore;
};

// Every entry below folder, by its path relative to it ("a/b.txt").
std::set<std::string> entriesBelow(const std::string& folder);
} // namespace module_host::validate
