// Fuzzes module-host's reader of a library's export table (ELF 32/64-bit,
// PE32/PE32+), which reads whatever file a user names.
//
// The first byte picks how the rest is used:
// - even: the bytes are the file, as they stand (truncated headers, tables
//   that overlap or point past the end, huge counts);
// - odd: the bytes describe a well-formed file that this fuzzer builds
//   itself (ELF or PE, either width, symbols or exports of any kind, names
//   of any bytes), whose export list is known.
//
// Checked besides the sanitizers: the reader returns (libFuzzer's timeout
// stops a hang); its names stay within the bound it promises (mostNameBytes)
// and number at most one per four bytes of the file, as every name needs a
// table entry, so memory is in proportion to the file; and for a built file
// the list is exactly the one built into it, in order.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "validate/LibraryExports.h"
#include "FuzzCheck.h"

const char* const fuzzerName = "export_table fuzzer";

namespace
{
using module_host::validate::exportedNamesOf;
using module_host::validate::mostNameBytes;


class Input
{
public:
    Input(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // A name of up to 20 bytes, never empty and without a zero.
    std::string name()
    {
        const size_t length = 1 + byte() % 20;
        std::string text;
        for (size_t i = 0; i < length; ++i)
        {
            const uint8_t next = byte();
            text.push_back(static_cast<char>(next == 0 ? 'a' + i % 26 : next));
        }
        return text;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Little-endian writes into a growing file.
class Image
{
public:
    std::string bytes;
    void put(size_t offset, uint64_t value, int width)
    {
        if (bytes.size() < offset + static_cast<size_t>(width))
            bytes.resize(offset + static_cast<size_t>(width));
        for (int i = 0; i < width; ++i)
            bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    size_t append(const std::string& text)
    {
        const size_t offset = bytes.size();
        bytes += text;
        bytes.push_back('\0');
        return offset;
    }
    void align(size_t to)
    {
        bytes.resize((bytes.size() + to - 1) / to * to);
    }
};

struct Built
{
    std::string file;
    std::vector<std::string> exports;
};

// ELF: header, a string table, a symbol table, and three section headers
// (null, .dynsym, .dynstr). Each symbol gets a binding, type, visibility
// and section index from the input; the reader lists the defined global,
// weak or unique symbols of ordinary types that other libraries can see.
Built buildElf(Input& input)
{
    const bool wide = input.byte() % 2 == 0;
    const size_t symbols = input.byte() % 24;
    Image image;
    const size_t headerSize = wide ? 64 : 52;
    image.bytes.assign(headerSize, '\0');
    image.put(0, 0x464C457F, 4);
    image.put(4, wide ? 2 : 1, 1);
    image.put(5, 1, 1); // little-endian
    image.put(6, 1, 1);
    image.put(16, 3, 2); // ET_DYN

    Built built;
    std::string strings(1, '\0');
    struct Symbol
    {
        uint32_t name;
        uint8_t info, other;
        uint16_t section;
    };
    std::vector<Symbol> table{{0, 0, 0, 0}};
    for (size_t i = 0; i < symbols; ++i)
    {
        const std::string name = input.name();
        const uint8_t binding = static_cast<uint8_t>(input.byte() % 12);
        const uint8_t type = static_cast<uint8_t>(input.byte() % 12);
        const uint8_t other = input.byte();
        const uint8_t place = input.byte();
        const uint16_t section = place < 64 ? 0 : place < 96 ? 0xFFF1 : place < 128 ? 0xFFF2 : 1 + place % 7;
        Symbol symbol{static_cast<uint32_t>(strings.size()), static_cast<uint8_t>(binding << 4 | type), other,
                      section};
        strings += name;
        strings.push_back('\0');
        table.push_back(symbol);
        const bool defined = section != 0 && section != 0xFFF1;
        const bool global = binding == 1 || binding == 2 || binding == 10;
        const bool visible = (other & 3) == 0 || (other & 3) == 3;
        const bool ordinary = type == 0 || type == 1 || type == 2 || type == 6 || type == 10;
        if (defined && global && visible && ordinary)
            built.exports.push_back(name);
    }
    const size_t stringsAt = image.bytes.size();
    image.bytes += strings;
    image.align(8);
    const size_t entry = wide ? 24 : 16;
    const size_t symbolsAt = image.bytes.size();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const size_t at = symbolsAt + i * entry;
        image.put(at, table[i].name, 4);
        image.put(at + (wide ? 4 : 12), table[i].info, 1);
        image.put(at + (wide ? 5 : 13), table[i].other, 1);
        image.put(at + (wide ? 6 : 14), table[i].section, 2);
        if (wide) // value and size
            image.put(at + 8, 0, 8), image.put(at + 16, 0, 8);
    }
    image.align(8);
    const size_t sectionHeaders = image.bytes.size();
    const size_t headerEntry = wide ? 64 : 40;
    auto section = [&](size_t index, uint32_t type, uint64_t offset, uint64_t size, uint32_t link, uint64_t entrySize) {
        const size_t at = sectionHeaders + index * headerEntry;
        image.put(at + 4, type, 4);
        image.put(at + (wide ? 0x18 : 0x10), offset, wide ? 8 : 4);
        image.put(at + (wide ? 0x20 : 0x14), size, wide ? 8 : 4);
        image.put(at + (wide ? 0x28 : 0x18), link, 4);
        image.put(at + (wide ? 0x38 : 0x24), entrySize, wide ? 8 : 4);
    };
    section(0, 0, 0, 0, 0, 0);
    section(1, 11, symbolsAt, table.size() * entry, 2, entry); // SHT_DYNSYM, strings in section 2
    section(2, 3, stringsAt, strings.size(), 0, 0);             // SHT_STRTAB
    image.put(sectionHeaders + 3 * headerEntry - 1, 0, 1);
    image.put(wide ? 0x28 : 0x20, sectionHeaders, wide ? 8 : 4);
    image.put(wide ? 0x3A : 0x2E, headerEntry, 2);
    image.put(wide ? 0x3C : 0x30, 3, 2);
    built.file = std::move(image.bytes);
    return built;
}

// PE: a DOS header pointing at the PE header, an optional header of either
// width with the export directory's address, and one section holding the
// export directory, its address and name tables and the names.
Built buildPe(Input& input)
{
    const bool wide = input.byte() % 2 == 0;
    const size_t named = input.byte() % 24;
    const size_t ordinalOnly = input.byte() % 4;
    const size_t peAt = 0x40 + 8 * (input.byte() % 8);
    const uint32_t sectionRva = 0x1000 * (1 + input.byte() % 16);
    const size_t otherSections = input.byte() % 3;

    Image image;
    image.put(0, 0x5A4D, 2);
    image.put(0x3C, peAt, 4);
    image.put(peAt, 0x00004550, 4);
    const size_t coff = peAt + 4;
    const size_t optional = coff + 20;
    const size_t optionalSize = wide ? 240 : 224;
    image.put(coff + 2, 1 + otherSections, 2);
    image.put(coff + 16, optionalSize, 2);
    image.put(optional, wide ? 0x20B : 0x10B, 2);
    const size_t directories = optional + (wide ? 112 : 96);
    image.put(directories, sectionRva, 4);
    const size_t sections = optional + optionalSize;
    image.put(sections + 40 * (1 + otherSections) - 1, 0, 1);
    image.align(0x200);
    const size_t raw = image.bytes.size();

    // Inside the section: directory (40 bytes), address table, name
    // pointers, then the names.
    Built built;
    const size_t functions = named + ordinalOnly;
    const size_t addressTable = 40;
    const size_t nameTable = addressTable + 4 * functions;
    size_t namesAt = nameTable + 4 * named;
    std::string names;
    std::vector<uint32_t> pointers;
    for (size_t i = 0; i < named; ++i)
    {
        const std::string name = input.name();
        pointers.push_back(static_cast<uint32_t>(sectionRva + namesAt + names.size()));
        names += name;
        names.push_back('\0');
        built.exports.push_back(name);
    }
    for (size_t i = 0; i < ordinalOnly; ++i)
        built.exports.push_back("(an export by ordinal only)");
    image.put(raw + 20, functions, 4);
    image.put(raw + 24, named, 4);
    image.put(raw + 28, sectionRva + addressTable, 4);
    image.put(raw + 32, sectionRva + nameTable, 4);
    for (size_t i = 0; i < functions; ++i)
        image.put(raw + addressTable + 4 * i, 0x2000 + i, 4);
    for (size_t i = 0; i < named; ++i)
        image.put(raw + nameTable + 4 * i, pointers[i], 4);
    image.bytes.resize(raw + namesAt);
    image.bytes += names;
    const size_t rawSize = image.bytes.size() - raw;
    // The export section first, then sections elsewhere that hold nothing
    // of the table.
    auto sectionHeader = [&](size_t index, uint32_t rva, uint32_t size, uint32_t offset) {
        const size_t at = sections + 40 * index;
        image.put(at + 8, size, 4);
        image.put(at + 12, rva, 4);
        image.put(at + 16, size, 4);
        image.put(at + 20, offset, 4);
    };
    sectionHeader(0, sectionRva, static_cast<uint32_t>(rawSize), static_cast<uint32_t>(raw));
    for (size_t i = 0; i < otherSections; ++i)
        sectionHeader(1 + i, 0x100000 + 0x1000 * static_cast<uint32_t>(i), 0x200, 0);
    built.file = std::move(image.bytes);
    return built;
}

void checkBounds(const std::optional<std::vector<std::string>>& names, size_t fileSize)
{
    if (!names)
        return;
    check(names->size() <= fileSize / 4, "more names than the file has table entries for");
    size_t bytes = 0;
    for (const std::string& name : *names)
        bytes += name.size();
    check(bytes <= mostNameBytes, "the names take more than the reader's bound");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
    {
        const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
        checkBounds(exportedNamesOf(file), file.size());
        return 0;
    }
    Input input(data + 1, size - 1);
    const Built built = data[0] % 4 == 1 ? buildElf(input) : buildPe(input);
    const auto names = exportedNamesOf(built.file);
    check(names.has_value(), "a well-formed file was not read");
    checkBounds(names, built.file.size());
    check(*names == built.exports, "the export list differs from the one built into the file");
    return 0;
}
