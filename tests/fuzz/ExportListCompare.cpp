// Compares the export list module-host's reader finds in a library with the
// one the system's tools print:
//
//   export_list_compare elf FILE...            against nm -D --defined-only
//   export_list_compare pe OBJDUMP FILE...     against OBJDUMP -p's name table
//
// For ELF, nm's defined dynamic symbols without the absolute ones (version
// names) and without local ones, version suffixes (@VERSION) cut; for PE,
// the names of the export name table. Both lists are compared sorted. Prints
// "N files agree", or each difference and fails.

#include <cstdio>
#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "validate/LibraryExports.h"

namespace
{
// Runs the command through the shell and returns what it prints. The exit status is not looked at:
// a tool that is missing or fails shows up as empty or short text, which main meets as an empty or
// differing list.
std::string output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    if (!pipe)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        text.append(buffer, got);
    return text;
}

std::string quoted(const std::string& path)
{
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> nmNames(const std::string& file)
{
    std::vector<std::string> names;
    std::istringstream lines(output("nm -D --defined-only " + quoted(file)));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        if (parts.size() < 2)
            continue;
        // Counted from the end, so the type is found whether or not an address comes before it:
        // "1139 T run@@V1" gives type T and name run.
        const std::string& type = parts[parts.size() - 2];
        std::string name = parts.back();
        const char kind = type.size() == 1 ? type[0] : '?';
        // nm marks local symbols with lower-case letters, but u, i, w and v are unique, indirect
        // and weak symbols, which can be exported, so they are kept.
        const bool local = kind >= 'a' && kind <= 'z' && kind != 'u' && kind != 'i' && kind != 'w' && kind != 'v';
        if (kind == 'A' || local)
            continue;
        // Without an @, find returns npos and substr keeps the whole name.
        name = name.substr(0, name.find('@'));
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> objdumpNames(const std::string& objdump, const std::string& file)
{
    std::vector<std::string> names;
    std::istringstream lines(output(quoted(objdump) + " -p " + quoted(file)));
    // Nothing counts until the name table's heading is seen, since other parts of the listing use
    // brackets as well.
    bool inTable = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos)
        {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        const size_t close = line.find(']');
        if (line.find('[') == std::string::npos || close == std::string::npos)
        {
            // A blank line ends the table; other lines without brackets are passed over.
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                break;
            continue;
        }
        // The name is what follows the first bracket pair, less leading spaces: "[ 0] run" gives
        // "run".
        std::string name = line.substr(close + 1);
        name.erase(0, name.find_first_not_of(' '));
        names.push_back(name);
    }
    return names;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: export_list_compare elf FILE... | pe OBJDUMP FILE...\n";
        return 2;
    }
    const std::string mode = argv[1];
    // In pe mode argv[2] is the objdump program, so the files start one place later.
    const int first = mode == "pe" ? 3 : 2;
    int agreeing = 0;
    bool failed = false;
    for (int i = first; i < argc; ++i)
    {
        const std::string file = argv[i];
        std::vector<std::string> expected = mode == "pe" ? objdumpNames(argv[2], file) : nmNames(file);
        auto read = module_host::validate::exportedNames(file);
        // An empty tool list counts as a failure; otherwise a tool that did not run would agree
        // with a reader that found nothing.
        if (!read || expected.empty())
        {
            std::cerr << file << ": " << (read ? "the system's tool listed no export" : "the reader could not read it")
                      << '\n';
            failed = true;
            continue;
        }
        std::sort(expected.begin(), expected.end());
        std::sort(read->begin(), read->end());
        // Sorting removes differences of order only. A name listed twice on one side and once on
        // the other still counts as a difference.
        if (*read != expected)
        {
            std::cerr << file << ": the lists differ\n  the tool:";
            for (const auto& name : expected)
                std::cerr << ' ' << name;
            std::cerr << "\n  the reader:";
            for (const auto& name : *read)
                std::cerr << ' ' << name;
            std::cerr << '\n';
            failed = true;
            continue;
        }
        std::cout << file << ": " << read->size() << " exports, the same\n";
        ++agreeing;
    }
    if (failed)
        return 1;
    std::cout << agreeing << " files agree\n";
    return 0;
}
