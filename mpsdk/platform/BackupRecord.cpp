/*
 * Writes and reads the one-line record at the head of a backup, and decides from digests what a
 * leftover backup is worth. Text is folded into a running state eight bytes at a time, with up to
 * seven bytes held over between calls. The writer and the parser share two literals and
 * fixed-width numbers, so a change to either must keep both in step. The judgement only compares
 * lengths and digests and touches no file.
 */
#include <mpsdk/platform/BackupRecord.h>

#include <cstdio>
#include <cstring>

namespace gmpi_sdk::platform
{
namespace
{
constexpr char recordStart[] = "text backup 1 old ";
constexpr char newPart[] = " new ";

// Built by shifts from the highest byte down, so the value is the same on any processor: bytes 01
// 02 followed by six zeros give 0x0201.
uint64_t littleEndianWord(const unsigned char* bytes) noexcept
{
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}

// Sixteen lowercase hexadecimal digits, or nothing.
std::optional<uint64_t> hexNumber(std::string_view digits) noexcept
{
    if (digits.size() != 16)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits)
    {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return std::nullopt;
        // Sixteen digits of four bits fill the 64 bits exactly, so nothing is shifted out.
        value = (value << 4) | digit;
    }
    return value;
}
} // namespace

void TextDigester::mix(uint64_t word) noexcept
{
    state = (state ^ word) * 0x9E3779B97F4A7C15ull;
    state ^= state >> 31;
}

void TextDigester::add(const char* bytes, size_t size) noexcept
{
    const auto* next = reinterpret_cast<const unsigned char*>(bytes);
    length += size;
    while (pendingCount > 0 && size > 0)
    {
        pending[pendingCount++] = *next++;
        --size;
        if (pendingCount == 8)
        {
            mix(littleEndianWord(pending));
            pendingCount = 0;
        }
    }
    // Here either pendingCount is 0 or size is, so whole words never overtake held bytes.
    for (; size >= 8; size -= 8, next += 8)
        mix(littleEndianWord(next));
    for (; size > 0; --size)
        pending[pendingCount++] = *next++;
}

TextDigest TextDigester::result() const noexcept
{
    // Works on a copy, so more bytes can be added after a result is taken.
    TextDigester last = *this;
    unsigned char tail[8] = {};
    std::memcpy(tail, pending, pendingCount);
    last.mix(littleEndianWord(tail));
    // The tail is padded with zeros; the length tells a text from the same text with zero bytes
    // appended.
    last.mix(length);
    uint64_t digest = last.state;
    digest ^= digest >> 29;
    digest *= 0xBF58476D1CE4E5B9ull;
    digest ^= digest >> 32;
    return {length, digest};
}

TextDigest digestOf(std::string_view bytes) noexcept
{
    TextDigester digester;
    digester.add(bytes);
    return digester.result();
}

std::string backupRecordLine(const BackupRecord& record)
{
    // One byte more than the line, for the terminator snprintf writes.
    char line[backupRecordLength + 1];
    const int written = std::snprintf(
        line, sizeof line, "%s%016llx %016llx%s%016llx %016llx\n", recordStart,
        static_cast<unsigned long long>(record.oldText.length), static_cast<unsigned long long>(record.oldText.digest),
        newPart, static_cast<unsigned long long>(record.newText.length),
        static_cast<unsigned long long>(record.newText.digest));
    return std::string(line, written > 0 ? static_cast<size_t>(written) : 0);
}

std::optional<BackupRecord> parseBackupRecord(std::string_view firstBytes) noexcept
{
    constexpr size_t start = sizeof recordStart - 1;
    constexpr size_t middle = sizeof newPart - 1;
    static_assert(start + 33 + middle + 33 + 1 == backupRecordLength);
    // The size test comes first: it keeps the indexing and substr calls after it in range, and a
    // throw would end the program here. The offsets are 18 for the old pair, 51 for the middle, 56
    // for the new pair and 89 for the LF.
    if (firstBytes.size() < backupRecordLength || firstBytes.substr(0, start) != recordStart ||
        firstBytes[start + 16] != ' ' || firstBytes.substr(start + 33, middle) != newPart ||
        firstBytes[start + 33 + middle + 16] != ' ' || firstBytes[backupRecordLength - 1] != '\n')
        return std::nullopt;
    const auto oldLength = hexNumber(firstBytes.substr(start, 16));
    const auto oldDigest = hexNumber(firstBytes.substr(start + 17, 16));
    const auto newLength = hexNumber(firstBytes.substr(start + 33 + middle, 16));
    const auto newDigest = hexNumber(firstBytes.substr(start + 33 + middle + 17, 16));
    if (!oldLength || !oldDigest || !newLength || !newDigest)
        return std::nullopt;
    return BackupRecord{{*oldLength, *oldDigest}, {*newLength, *newDigest}};
}

LeftoverBackup judgeLeftover(const std::optional<BackupRecord>& record, const TextDigest& bodyOrWhole,
                             const TextDigest& fileNow) noexcept
{
    if (!record)
        return fileNow == bodyOrWhole ? LeftoverBackup::superseded : LeftoverBackup::undecidable;
    // The file was touched only after its backup was whole; a file that
    // holds either text whole needs nothing from it, whatever state the
    // backup itself is in.
    if (fileNow == record->oldText || fileNow == record->newText)
        return LeftoverBackup::superseded;
    // The old text is offered only if it still matches its own record.
    return bodyOrWhole == record->oldText ? LeftoverBackup::keepsLastWholeText : LeftoverBackup::undecidable;
}
} // namespace gmpi_sdk::platform
