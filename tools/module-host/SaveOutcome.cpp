/*
 * Compares a file as it was before a save with what is there afterwards, and turns the difference
 * into a message. The constructor takes the first look; failureMessage and recoveryNote each look
 * again when called, so they describe the disk at that moment. Call them after the save and on the
 * same object, because the first look cannot be repeated once the file has changed.
 */
#include "SaveOutcome.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "HostPlatform.h"
#include "HostKit.h"
#include <mpsdk/host/Utf8Paths.h>

namespace module_host
{
namespace
{
// Files up to this size are read to compare their text; larger ones only
// when the new text is as large.
constexpr uintmax_t comparedBytes = uintmax_t{64} << 20;

std::optional<std::string> contentOf(const std::filesystem::path& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // A file of exactly 64 MiB (67,108,864 bytes) is still read; one byte more gives nothing.
    // Callers can't tell that from a read error here, so failureMessage goes by the sizes instead.
    if (error || size > comparedBytes)
        return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad())
        return std::nullopt;
    return content;
}

// The text as a save in text mode puts it on disk.
std::string onDisk(const std::string& text)
{
    if (!system::textModeWritesCrLf())
        return text;
    std::string translated;
    translated.reserve(text.size());
    for (const char c : text)
    {
        // With CRLF translation "a\nb" grows from 3 to 4 bytes. Without this step an intact save
        // would compare as different from the new text.
        if (c == '\n')
            translated += '\r';
        translated += c;
    }
    return translated;
}
} // namespace

// look() reads path, so path must stay declared ahead of before in the class: members are
// initialised in declaration order. Without a first look, before keeps its defaults and its seen
// flag stays false.
SaveOutcome::SaveOutcome(const std::string& utf8Path, const std::string& newText, bool seenBefore)
    : path(utf8Path), newText(newText), before(seenBefore ? look() : Look{})
{
}

std::string SaveOutcome::backupPath() const
{
    std::error_code error;
    // Resolving links first puts the backup beside the real file rather than beside a link to it.
    // For notes.txt the name is .notes.txt.textfile-backup. If resolving fails, the path is used
    // as given.
    std::filesystem::path file = std::filesystem::weakly_canonical(pathFromUtf8(path), error);
    if (error)
        file = pathFromUtf8(path);
    const std::filesystem::path backup =
        file.parent_path() / pathFromUtf8("." + utf8FromPath(file.filename()) + ".textfile-backup");
    return utf8FromPath(backup);
}

SaveOutcome::Look SaveOutcome::look() const
{
    Look seen;
    seen.seen = true;
    std::error_code error;
    const std::filesystem::path file = pathFromUtf8(path);
    const auto status = std::filesystem::status(file, error);
    seen.exists = std::filesystem::exists(status);
    seen.regular = std::filesystem::is_regular_file(status);
    if (seen.regular)
    {
        // On error file_size answers the largest uintmax_t, which would pass for a file too large
        // to compare; 0 keeps it under the limit.
        seen.size = std::filesystem::file_size(file, error);
        if (error)
            seen.size = 0;
        seen.content = contentOf(file);
    }
    seen.backup = std::filesystem::exists(pathFromUtf8(backupPath()), error);
    return seen;
}

std::string SaveOutcome::failureMessage() const
{
    // The tests below run from the most specific finding to the least, and the first match wins,
    // so their order is part of the result.
    const Look after = look();
    const std::string reason = system::whySaveFails(path, newText.size());
    const std::string why = reason.empty() ? std::string() : " (" + reason + ")";
    const std::string notConfirmed = "'" + path + "' was not written: the module sent no save-done pulse; ";

    // A backup present both before and after, with the text unchanged, means this save did not
    // touch the file and the backup is an older one. This must come before the next test, which
    // takes a backup as a sign of a half-written file.
    if (after.backup && before.backup && after.content && before.content && *after.content == *before.content)
        return notConfirmed + "the file keeps its text; '" + backupPath() +
               "', left by an earlier interrupted save, may hold the last whole text: compare the two, then remove it" +
               why;
    if (after.backup)
        return notConfirmed + "the file may hold a mix of old and new text; its old text is kept in '" +
               backupPath() + "', after a first line that records the save" + why;
    if (!after.regular)
        return notConfirmed + (after.exists ? "it is not a regular file" : "no file was created") + why;
    // Tested ahead of the comparison with the old text, so saving unchanged text is told as
    // holding the new text. This message leaves out the reason, since the text did arrive.
    if (after.content && *after.content == onDisk(newText))
        return "'" + path + "' holds the new text, but the module sent no save-done pulse";
    if (!before.seen)
        return notConfirmed + "what the file held before the save was not looked at" + why;
    if (!before.exists)
        return notConfirmed + "a file was created that does not hold the text" + why;
    if (after.content && before.content && *after.content == *before.content)
        return notConfirmed + "the file keeps its old text" + why;
    if (after.content && before.content)
        return notConfirmed + "the file holds neither its old nor the new text" + why;
    // From here at least one content is absent. If both sizes are within the limit, size was not
    // the cause, so reading was.
    if (after.size <= comparedBytes && before.size <= comparedBytes)
        return notConfirmed + "the file cannot be read back to compare with its old text" + why;
    return notConfirmed + "the file is too large to compare with its old text" + why;
}

std::string SaveOutcome::recoveryNote() const
{
    // A backup still there now takes precedence over one seen before the save, since it is the one
    // the user can still find on disk.
    const bool backupStays = look().backup;
    if (backupStays)
        return "the save is done, but its backup '" + backupPath() +
               "' could not be removed; the next save of the file removes it";
    if (!before.backup)
        return {};
    return "an interrupted save had left '" + backupPath() + "' beside the file; this save replaced the file and removed it";
}
} // namespace module_host
