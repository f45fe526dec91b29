#pragma once

// The record a backup carries, shared by the platforms. A file written in
// place keeps its old text in a backup beside it until the new text is
// stored; the backup begins with one line that says what the file held when
// the backup was made (the old text) and what the save was about to write
// (the new text), each by its length and a digest of its bytes as they lie
// on disk. The old text follows that line unchanged.
//
// A save that finds a backup no other save holds (one a killed save left, or
// whose removal failed) judges it by that record against what the file
// holds now: a file that holds the old or the new text whole needs nothing
// from the backup, which goes; a file that holds neither is a mix or was
// cut, and the backup's old text is the last whole text. A backup without a
// record (made by an earlier version) or with a damaged one is judged only
// by comparing its whole content with the file: equal, it goes; otherwise
// nothing tells whether the file is a mix or a newer whole text, so nothing
// is restored and the backup stays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gmpi_sdk::platform
{
// A text's length and digest, as stored on disk.
struct TextDigest
{
    uint64_t length = 0;
    uint64_t digest = 0;

    friend bool operator==(const TextDigest&, const TextDigest&) = default;
};

// Digests bytes given in any number of pieces: the same bytes give the same
// digest however they are cut.
class TextDigester
{
public:
    void add(const char* bytes, size_t size) noexcept;
    void add(std::string_view bytes) noexcept { add(bytes.data(), bytes.size()); }
    TextDigest result() const noexcept;

private:
    void mix(uint64_t word) noexcept;

    uint64_t state = 0x243F6A8885A308D3ull;
    uint64_t length = 0;
    unsigned char pending[8] = {};
    size_t pendingCount = 0;
};

TextDigest digestOf(std::string_view bytes) noexcept;

struct BackupRecord
{
    TextDigest oldText;
    TextDigest newText;
};

// The record line's length in bytes: fixed, so that it can be written again
// in place.
constexpr size_t backupRecordLength = 90;

// The record line, backupRecordLength bytes ending in LF.
std::string backupRecordLine(const BackupRecord& record);

// The record read from the first bytes of a backup; nothing when they hold
// no record (a backup without one, or a damaged line).
std::optional<BackupRecord> parseBackupRecord(std::string_view firstBytes) noexcept;

// What a backup found beside a file means, and what a save does with it.
enum class LeftoverBackup
{
    superseded, // the file holds a whole text: the backup goes
    keepsLastWholeText, // the file is a mix or cut: the backup's old text is the one to keep
    undecidable, // no record, or a record that does not match its own content: left alone
};

// Judges a backup by its record (when it has one), the digest of its old
// text as found after the record, and the digest of the file now. Without a
// record, bodyOrWhole is the digest of the backup's whole content.
LeftoverBackup judgeLeftover(const std::optional<BackupRecord>& record, const TextDigest& bodyOrWhole,
                             const TextDigest& fileNow) noexcept;
} // namespace gmpi_sdk::platform

// Code written against mpsdk 1.0 names this namespace platform. Where the
// header of that name is on the include path (a build that links
// mpsdk::compat; an installed package, which holds it beside this one), it
// is declared too. Nothing of this project links mpsdk::compat, so its own
// code cannot use it.
#if __has_include(<mpsdk/compat/PlatformNamespace.h>)
#include <mpsdk/compat/PlatformNamespace.h>
#endif
