/*
 * Finds out which format a library file has and walks its tables to collect the exported names,
 * without loading or running it. The path version reads the whole file into memory and hands it to
 * the content version, which picks the ELF or the PE reader by the leading bytes. Both readers
 * fetch every number through Bytes, which checks the bounds, and gather their results in Names,
 * which caps the total length. An empty list means a readable file without exports, while no list
 * means an unknown format, tables that do not fit or too many name bytes.
 */
#include "LibraryExports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "HostKit.h"
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
// Little-endian reads that answer 0 past the end, so a broken file cannot
// make the reader run off its bytes.
class Bytes
{
public:
    // Holds only a view, so the content must outlive this object.
    explicit Bytes(std::string_view content) : data(content) {}

    // Subtracts instead of adding offset and count, so huge values from a broken file cannot wrap
    // around. With 100 bytes, offset 90 and count 20, 20 is more than the 10 left and the answer
    // is false.
    bool has(uint64_t offset, uint64_t count) const { return offset <= data.size() && count <= data.size() - offset; }
    uint64_t read(uint64_t offset, int width) const
    {
        if (!has(offset, static_cast<uint64_t>(width)))
            return 0;
        uint64_t value = 0;
        // Starts at the highest byte, which is the last one stored: the bytes 50 45 00 00 give
        // 0x4550.
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(data[offset + static_cast<uint64_t>(i)]);
        return value;
    }
    // The text up to the next zero byte, or up to the end of the data when there is none. An
    // offset past the end gives an empty string.
    std::string text(uint64_t offset) const
    {
        if (offset >= data.size())
            return {};
        const size_t end = data.find('\0', offset);
        return std::string(data.substr(offset, (end == std::string_view::npos ? data.size() : end) - offset));
    }
    size_t size() const { return data.size(); }

private:
    std::string_view data;
};

// The names read so far, within mostNameBytes in all.
class Names
{
public:
    bool add(std::string name)
    {
        // The sum in bytes never exceeds mostNameBytes, so the subtraction cannot wrap. A refused
        // name changes nothing, and the callers then give up the whole list.
        if (name.size() > mostNameBytes - bytes)
            return false;
        bytes += name.size();
        list.push_back(std::move(name));
        return true;
    }
    std::vector<std::string> take() { return std::move(list); }

private:
    std::vector<std::string> list;
    size_t bytes = 0;
};

// The defined, visible symbols of the dynamic symbol table: one table (a
// file has at most one), entries of the standard size, all inside the file.
std::optional<std::vector<std::string>> elfExports(const Bytes& file)
{
    const bool wide = file.read(4, 1) == 2; // ELFCLASS64
    const uint64_t sectionTable = wide ? file.read(0x28, 8) : file.read(0x20, 4);
    const uint64_t entrySize = wide ? file.read(0x3A, 2) : file.read(0x2E, 2);
    const uint64_t sectionCount = wide ? file.read(0x3C, 2) : file.read(0x30, 2);
    const uint64_t headerSize = wide ? 64 : 40;
    // Entries may be larger than the standard header but not smaller, or the fields read below
    // would run into the next entry. Both factors are 16-bit values, so their product cannot
    // overflow.
    if (entrySize < headerSize || !file.has(sectionTable, sectionCount * entrySize))
        return std::nullopt;
    auto section = [&](uint64_t index) { return sectionTable + index * entrySize; };
    // Reads a header field that sits at a different offset in each class. Address-sized fields
    // take 8 bytes in a 64-bit file, and everything takes 4 in a 32-bit one.
    auto field = [&](uint64_t header, int offset64, int offset32, bool address) {
        return wide ? file.read(header + static_cast<uint64_t>(offset64), address ? 8 : 4)
                    : file.read(header + static_cast<uint64_t>(offset32), 4);
    };

    Names names;
    for (uint64_t i = 0; i < sectionCount; ++i)
    {
        const uint64_t header = section(i);
        if (file.read(header + 4, 4) != 11) // SHT_DYNSYM
            continue;
        const uint64_t offset = field(header, 0x18, 0x10, true);
        const uint64_t size = field(header, 0x20, 0x14, true);
        const uint64_t symbolSize = field(header, 0x38, 0x24, true);
        // The index of the section holding the symbols' names. It is checked against sectionCount
        // before section(link) is used.
        const uint64_t link = file.read(header + (wide ? 0x28 : 0x18), 4);
        if (symbolSize != (wide ? 24u : 16u) || !file.has(offset, size) || link >= sectionCount)
            return std::nullopt;
        // Not checked against the file here: a name offset that points outside it reads as empty
        // text and is skipped below.
        const uint64_t strings = field(section(link), 0x18, 0x10, true);
        // Entry 0 is the null symbol.
        for (uint64_t at = offset + symbolSize; at + symbolSize <= offset + size; at += symbolSize)
        {
            const uint64_t name = file.read(at, 4);
            // The 32-bit symbol stores its value and size ahead of these bytes and the 64-bit one
            // stores them after, hence 12, 13 and 14 against 4, 5 and 6.
            const uint64_t info = file.read(at + (wide ? 4 : 12), 1);
            const uint64_t other = file.read(at + (wide ? 5 : 13), 1);
            const uint64_t sectionIndex = file.read(at + (wide ? 6 : 14), 2);
            // One byte packs two values: 0x12 is binding 1 (global) and type 2 (function).
            const uint64_t binding = info >> 4, type = info & 0xF, visibility = other & 3;
            const bool defined = sectionIndex != 0 && sectionIndex != 0xFFF1; // not undefined, not absolute
            // Global, weak and GNU unique symbols; local ones cannot be linked from outside.
            const bool global = binding == 1 || binding == 2 || binding == 10;
            // Default and protected symbols can be seen by other modules, internal (1) and hidden
            // (2) ones cannot.
            const bool visible = visibility == 0 || visibility == 3;
            // Untyped, data, function, thread-local and GNU indirect function symbols. Section and
            // file symbols are left out.
            const bool symbol = type == 0 || type == 1 || type == 2 || type == 6 || type == 10;
            if (defined && global && visible && symbol)
            {
                std::string text = file.text(strings + name);
                if (!text.empty() && !names.add(std::move(text)))
                    return std::nullopt;
            }
        }
        return names.take();
    }
    // No dynamic symbol table means no exports, which is an empty list and not a failure.
    return names.take();
}

// The named exports, then one entry for each export by ordinal only. The
// section table, the name table and the address table must lie inside the
// file; more sections than the system's loader takes is no library.
std::optional<std::vector<std::string>> peExports(const Bytes& file)
{
    constexpr uint64_t mostSections = 96;
    // The DOS header stores the offset of the PE header here. If it points outside the file, the
    // signature reads as 0 and does not match.
    const uint64_t pe = file.read(0x3C, 4);
    if (file.read(pe, 4) != 0x00004550) // "PE\0\0"
        return std::nullopt;
    const uint64_t coff = pe + 4;
    const uint64_t sectionCount = file.read(coff + 2, 2);
    const uint64_t optionalSize = file.read(coff + 16, 2);
    const uint64_t optional = coff + 20;
    const uint64_t magic = file.read(optional, 2);
    // The 64-bit optional header (magic 0x20B) is 16 bytes longer ahead of its data directories.
    // The export directory is the first of them.
    const uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
    const uint64_t exportRva = file.read(directories, 4);
    const uint64_t sections = optional + optionalSize;
    if (sectionCount > mostSections || !file.has(sections, sectionCount * 40))
        return std::nullopt;
    // Turns an address in the loaded image into a file offset. With a section at virtual address
    // 0x1000 stored at 0x400, 0x1234 becomes 0x634. An address in no section gives UINT64_MAX,
    // which no bounds check accepts.
    auto offsetOf = [&](uint64_t rva) -> uint64_t {
        for (uint64_t i = 0; i < sectionCount; ++i)
        {
            const uint64_t header = sections + i * 40;
            const uint64_t virtualAddress = file.read(header + 12, 4);
            const uint64_t rawSize = file.read(header + 16, 4);
            const uint64_t rawOffset = file.read(header + 20, 4);
            const uint64_t virtualSize = std::max(file.read(header + 8, 4), rawSize);
            if (rva >= virtualAddress && rva < virtualAddress + virtualSize)
                return rva - virtualAddress + rawOffset;
        }
        return UINT64_MAX;
    };
    Names names;
    if (exportRva == 0)
        return names.take();
    const uint64_t directory = offsetOf(exportRva);
    const uint64_t functionCount = file.read(directory + 20, 4);
    const uint64_t nameCount = file.read(directory + 24, 4);
    const uint64_t functionTable = offsetOf(file.read(directory + 28, 4));
    const uint64_t nameTable = offsetOf(file.read(directory + 32, 4));
    // Checked after the reads above, which cannot fail but may have returned meaningless numbers
    // for a bad directory. Nothing is taken from the tables until this has passed.
    if (!file.has(directory, 40) || (nameCount > 0 && !file.has(nameTable, nameCount * 4)) ||
        (functionCount > 0 && !file.has(functionTable, functionCount * 4)))
        return std::nullopt;
    // The name table holds 4-byte image addresses, so each one is translated before its text is
    // read.
    for (uint64_t i = 0; i < nameCount; ++i)
        if (!names.add(file.text(offsetOf(file.read(nameTable + i * 4, 4)))))
            return std::nullopt;
    // With five functions and three names this adds two entries.
    for (uint64_t i = nameCount; i < functionCount; ++i)
        if (!names.add("(an export by ordinal only)"))
            return std::nullopt;
    return names.take();
}
} // namespace

std::optional<std::vector<std::string>> exportedNames(const std::string& fullPath)
{
    std::ifstream stream(pathFromUtf8(fullPath), std::ios::binary);
    if (!stream)
        return std::nullopt;
    return exportedNamesOf(std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()));
}

std::optional<std::vector<std::string>> exportedNamesOf(const std::string& content)
{
    const Bytes file(content);
    // Big-endian ELF files fail the second test and end up with no list, since Bytes reads
    // little-endian only.
    if (file.read(0, 4) == 0x464C457F && file.read(5, 1) == 1) // "\x7F" "ELF", little-endian
        return elfExports(file);
    if (file.read(0, 2) == 0x5A4D) // "MZ"
        return peExports(file);
    return std::nullopt;
}
} // namespace module_host::validate
