/*
 * Checks the short record that can stand in front of a backup's text, and the verdict drawn from
 * it. A text is reduced to a digest and a length, a record pairs those of the old and the new
 * text, and the record travels as one line of fixed size. The last test compares a record, the
 * backup's body and the file as it stands now to decide what a leftover backup is worth.
 */
#include <gtest/gtest.h>

#include <string>

#include <mpsdk/platform/BackupRecord.h>

namespace
{
using gmpi_sdk::platform::BackupRecord;
using gmpi_sdk::platform::digestOf;
using gmpi_sdk::platform::LeftoverBackup;

TEST(BackupRecord, DigestDependsOnEveryByteAndNotOnHowTheBytesArrive)
{
    const std::string text = "a text of some length, with bytes \xC3\xA9 past ASCII and an odd tail";
    gmpi_sdk::platform::TextDigester pieces;
    // Feeds the same 63 bytes as 21 pieces of three, so the digester has to carry its state across
    // calls to match digestOf.
    for (size_t at = 0; at < text.size(); at += 3)
        pieces.add(text.substr(at, 3));
    EXPECT_EQ(pieces.result(), digestOf(text));
    EXPECT_EQ(digestOf(text).length, text.size());

    std::string changed = text;
    // Turns the n of "length" into an o. The length stays 63, so the difference must come from the
    // digest itself.
    changed[17] ^= 1;
    EXPECT_NE(digestOf(changed), digestOf(text));
    // Zero bytes at the end are bytes too.
    EXPECT_NE(digestOf(std::string("abc\0", 4)).digest, digestOf("abc").digest);
    // Compares the digests without their lengths, which would differ anyway: the zero byte has to
    // change the digest on its own.
    EXPECT_NE(digestOf("").digest, digestOf(std::string(1, '\0')).digest);
}

TEST(BackupRecord, LineReadsBackAndDamageIsNoRecord)
{
    const BackupRecord record{digestOf("old"), digestOf("the new text")};
    const std::string line = gmpi_sdk::platform::backupRecordLine(record);
    ASSERT_EQ(line.size(), gmpi_sdk::platform::backupRecordLength);
    EXPECT_EQ(line.back(), '\n');
    // Text after the line, here the "old" of a backup's body, must not disturb the parser.
    const auto read = gmpi_sdk::platform::parseBackupRecord(line + "old");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->oldText, record.oldText);
    EXPECT_EQ(read->newText, record.newText);

    EXPECT_FALSE(gmpi_sdk::platform::parseBackupRecord(line.substr(0, line.size() - 1)).has_value()); // cut
    EXPECT_FALSE(gmpi_sdk::platform::parseBackupRecord("plain old text, as earlier versions kept it").has_value());
    std::string damaged = line;
    // The line keeps its length and its final newline, so the damage has to be noticed from the
    // contents.
    damaged[30] = 'x';
    EXPECT_FALSE(gmpi_sdk::platform::parseBackupRecord(damaged).has_value());
}

TEST(BackupRecord, LeftoverIsJudgedByWhatTheFileHoldsNow)
{
    const auto oldText = digestOf("the old text");
    const auto newText = digestOf("the new text, longer");
    // This text is the beginning of the new one, as a write that stopped partway could leave it,
    // and matches neither digest in the record.
    const auto mix = digestOf("the new text");
    const BackupRecord record{oldText, newText};
    const struct
    {
        const char* what;
        std::optional<BackupRecord> record;
        // The digest of the text held in the backup, as opposed to what the record says that text
        // should be. A file equal to either recorded text settles the matter whatever this is. For
        // a mixed file the backup counts when this equals the recorded old text.
        gmpi_sdk::platform::TextDigest body;
        gmpi_sdk::platform::TextDigest file;
        LeftoverBackup expected;
    } cases[] = {
        {"file holds the old text", record, oldText, oldText, LeftoverBackup::superseded},
        {"file holds the new text", record, oldText, newText, LeftoverBackup::superseded},
        {"file is a mix", record, oldText, mix, LeftoverBackup::keepsLastWholeText},
        {"file is whole, backup cut short", record, digestOf("the old"), oldText, LeftoverBackup::superseded},
        {"file is a mix, backup cut short", record, digestOf("the old"), mix, LeftoverBackup::undecidable},
        {"no record, file holds the backup's text", std::nullopt, oldText, oldText, LeftoverBackup::superseded},
        {"no record, file holds another text", std::nullopt, oldText, newText, LeftoverBackup::undecidable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gmpi_sdk::platform::judgeLeftover(c.record, c.body, c.file), c.expected) << c.what;
}
} // namespace
