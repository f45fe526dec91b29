// What ToolRun does the same way on every system; starting the program is
// system/ToolRunPosix.cpp's or system/ToolRunWindows.cpp's.

#include "ToolRun.h"
#include "ToolRunPlatform.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace module_host_tests
{
std::vector<std::string> ToolResult::errLines() const
{
    std::vector<std::string> lines;
    std::istringstream stream(err);
    // A final newline adds no empty line, but blank lines inside count: "a\n\nb\n" gives "a", ""
    // and "b", and empty err gives no lines.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string programPath()
{
    return MODULE_HOST_PROGRAM;
}

std::string builtModulePath()
{
    return BUILT_MODULE;
}

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TemporaryFolder::TemporaryFolder() : folder(makeTemporaryFolder())
{
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code a failed removal does not throw, which would end the test program if it
    // left this destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
} // namespace module_host_tests
