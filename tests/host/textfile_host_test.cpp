// TextFileGui driven the way a host drives it: the built module loaded by
// path, the object created through MP_GetFactory and the factory, pins fed
// through receivePinValue/onPinUpdate (by table position), and dialogs,
// resource lookups and pin writes answered by a scripted host.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Interfaces.h>
#include "support/LoadedModuleTest.h"
#include "support/ScriptedHost.h"
#include "support/TableCall.h"
#include "support/TextFileGuiLayout.h"
#include "support/TempFolder.h"

namespace
{
using namespace std::string_literals;
using testing_host::callAt;
using namespace testing_host::text_file_gui_layout;
using testing_host::DialogScript;
using testing_host::rawBool;
using testing_host::rawInt;
using testing_host::rawText;
using testing_host::readBytes;
using testing_host::ScriptedFilePicker;
using testing_host::utf8Of;
using testing_host::writeBytes;

// Drives one TextFileGui through its function table and checks what it sends back to a scripted
// host. Values go in through deliver and the helpers built on it; the module's answers collect in
// the host's writes, resource lookups and dialog records, which the tests read afterwards. A
// dialog's script has to be set before the button is released, because a scripted answer can
// complete inside that very call. At the end the object is released first and the dialogs are
// checked after it, since a dialog still open is given back only when the object goes.
class TextFileHost : public testing_host::TextFileGuiTest
{
protected:
    void SetUp() override
    {
        TextFileGuiTest::SetUp();
        // A fatal assertion in the base only leaves the base's own function, so without this check
        // the attach below could run on an object that was never created.
        if (HasFatalFailure())
            return;
        // The cast passes the address of the host's IMpUnknown part, which is what the table call
        // expects to receive.
        ASSERT_EQ(callAt<int32_t>(ui, attachHostAt, static_cast<gmpi::IMpUnknown*>(&host)), gmpi::MpResultOk);
    }

    void TearDown() override
    {
        // A test may already have destroyed the object itself, so this call has to do no harm the
        // second time.
        destroyObject();
        // Every dialog the module was given has been released exactly once,
        // and none was touched after its release.
        for (const auto& picker : host.dialogs.pickers())
        {
            EXPECT_EQ(picker->references(), 0);
            EXPECT_EQ(picker->record().releases, 1);
            EXPECT_FALSE(picker->record().usedAfterRelease);
        }
    }

    void destroyObject() { releaseObject(); }

    // A value arrives, then its update is announced, as a host sends them.
    void deliver(int32_t pin, const std::vector<uint8_t>& bytes) { testing_host::deliverPinValue(ui, pin, bytes); }

    void setText(std::u16string_view text) { deliver(textPin, rawText(text)); }
    // The path goes out as UTF-16 on every platform, whatever the native path encoding is.
    void setFileName(const std::filesystem::path& path) { deliver(fileNamePin, rawText(path.u16string())); }
    // The module reacts to a change of this value and not to the value itself, so each read a test
    // wants needs a number different from the last one.
    void trigger(int32_t value) { deliver(loadTriggerPin, rawInt(value)); }
    void pressAndRelease(int32_t buttonPin)
    {
        // The press alone does nothing; the dialog opens on the change from true to false.
        deliver(buttonPin, rawBool(true));
        deliver(buttonPin, rawBool(false));
    }

    // Shows a dialog by the button, scripted as given.
    ScriptedFilePicker& useDialog(int32_t buttonPin, DialogScript script)
    {
        host.dialogs.script(std::move(script));
        // Comparing the count before and after makes sure that the picker returned belongs to this
        // press and not to an earlier one.
        const size_t before = host.dialogs.pickers().size();
        pressAndRelease(buttonPin);
        EXPECT_EQ(host.dialogs.pickers().size(), before + 1);
        return host.dialogs.lastPicker();
    }

    // Gives the module's own writes to a pin in the order sent. Values the test delivered are not
    // among them, so an empty list means the module stayed silent.
    std::vector<std::u16string> textsSent(int32_t pin) const
    {
        std::vector<std::u16string> texts;
        for (const auto& write : host.writesTo(pin))
            texts.push_back(write.asText());
        return texts;
    }

    std::vector<bool> boolsSent(int32_t pin) const
    {
        std::vector<bool> values;
        for (const auto& write : host.writesTo(pin))
            values.push_back(write.asBool());
        return values;
    }

    // The host is a member, so it outlives the object, which TearDown releases before the
    // fixture's members are destroyed.
    testing_host::ScriptedHost host;
    testing_host::TempFolder folder;
};

TEST_F(TextFileHost, ANullOutPointerIsRefusedOnEveryTableTheModuleHandsOut)
{
    // An identifier that none of the tables answers to. With a null out pointer it must still give
    // MpResultFail, so the pointer's check decides before the identifier does.
    const gmpi::MpGuid unknownToAll = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    auto nullOutAnswers = [&](void* table, std::initializer_list<const gmpi::MpGuid*> answered) {
        std::vector<int32_t> answers;
        // One answer for each identifier listed, plus one for the unknown identifier: three listed
        // make the four that allFail holds. Two of the lists below repeat MP_IID_UNKNOWN to reach
        // three.
        for (const gmpi::MpGuid* iid : answered)
            answers.push_back(callAt<int32_t>(table, queryInterfaceAt, iid, static_cast<void**>(nullptr)));
        answers.push_back(callAt<int32_t>(table, queryInterfaceAt, &unknownToAll, static_cast<void**>(nullptr)));
        return answers;
    };
    const std::vector<int32_t> allFail(4, gmpi::MpResultFail);

    // The GUI object.
    EXPECT_EQ(nullOutAnswers(ui, {&gmpi::MP_IID_UNKNOWN, &gmpi::MP_IID_GUI_PLUGIN2, &gmpi::MP_IID_GUI_PLUGIN2B}),
              allFail);
    EXPECT_EQ(callAt<int32_t>(ui, addRefAt), 2); // no reference was taken
    EXPECT_EQ(callAt<int32_t>(ui, releaseAt), 1);

    // The completion callback handed to a dialog.
    ScriptedFilePicker& picker = useDialog(openButtonPin, DialogScript::hold());
    // A held dialog has not completed, so its callback is still there to be queried.
    ASSERT_NE(picker.heldCompletion(), nullptr);
    EXPECT_EQ(nullOutAnswers(picker.heldCompletion(), {&gmpi::MP_IID_UNKNOWN, &gmpi_gui::MP_IID_COMPLETION_CALLBACK,
                                                       &gmpi::MP_IID_UNKNOWN}),
              allFail);

    // The string lent for a resource lookup, during the call.
    std::vector<int32_t> stringAnswers;
    // The string is lent for the length of the lookup only, so it is queried inside the hook and
    // just the answers are kept for checking.
    host.onStringLent = [&](gmpi::IString* lent) {
        stringAnswers = nullOutAnswers(lent, {&gmpi::MP_IID_UNKNOWN, &gmpi::MP_IID_RETURNSTRING, &gmpi::MP_IID_UNKNOWN});
    };
    // Confirming a .txt file makes the module ask the host for its short name. The host knows no
    // such resource, so the full path is stored.
    picker.confirm(utf8Of(folder / "absent.txt"));
    EXPECT_EQ(stringAnswers, allFail);
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{(folder / "absent.txt").u16string()});
}

TEST_F(TextFileHost, TriggerReadsOnEveryChangeOfValueOnly)
{
    const auto file = folder / "trigger.txt";
    writeBytes(file, "one");
    setFileName(file);

    // The trigger starts at 0, so neither of these is a change and nothing is read.
    trigger(0);
    trigger(0);
    EXPECT_TRUE(textsSent(textPin).empty());
    trigger(3);
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"one"});

    writeBytes(file, "two");
    trigger(3); // the same value: nothing read
    EXPECT_EQ(textsSent(textPin).size(), 1u);
    // Going down from 3 to 1 counts as a change just as going up does.
    trigger(1);
    EXPECT_EQ(textsSent(textPin), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(TextFileHost, OpenDialogStoresPathAndReads)
{
    const auto file = folder / "open.txt";
    // Nine bytes of UTF-8 that become five UTF-16 units: two-byte, one-byte and three-byte
    // characters are all covered.
    writeBytes(file, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    // The file need not exist. Its path is only split into the name and the folder that the dialog
    // is preset with below.
    setFileName(folder / "previous.txt");

    deliver(openButtonPin, rawBool(true));
    EXPECT_TRUE(host.dialogs.pickers().empty()); // a press shows nothing
    // Scripted after the press, which must show no dialog, and before the release, which shows it.
    host.dialogs.script(DialogScript::confirm(utf8Of(file)));
    deliver(openButtonPin, rawBool(false));
    // False after false is no change, so no second dialog may appear.
    deliver(openButtonPin, rawBool(false)); // no release: nothing more
    ASSERT_EQ(host.dialogs.pickers().size(), 1u);

    const ScriptedFilePicker& dialog = host.dialogs.lastPicker();
    // Kind 0 is the open dialog; the save test below sees kind 1.
    EXPECT_EQ(dialog.kind(), 0);
    EXPECT_EQ(dialog.record().fileTypes, (std::vector<std::pair<std::string, std::string>>{{"txt", ""}}));
    EXPECT_EQ(dialog.record().presetFileNames, std::vector<std::string>{"previous.txt"});
    EXPECT_EQ(dialog.record().presetFolders, std::vector<std::string>{utf8Of(folder.path())});
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{file.u16string()});
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"\u00E9t\u00E9 \u20AC"});
}

TEST_F(TextFileHost, SaveWritesUtf8BytesThenPulsesSaveDone)
{
    const auto file = folder / "save.txt";
    setText(u"h\u00E9llo \u20AC");
    // When the pulse arrives, the file is already written.
    std::string onDisk;
    // Reads the file at the moment true arrives on the save-done pin. A pulse sent before the file
    // was written and closed would leave onDisk without the text.
    host.onWrite = [&](const testing_host::PinWrite& write) {
        if (write.pin == saveDonePin && write.asBool())
            onDisk = readBytes(file);
    };

    const ScriptedFilePicker& dialog = useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    EXPECT_EQ(dialog.kind(), 1);
    EXPECT_EQ(readBytes(file), "h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_EQ(onDisk, "h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{file.u16string()});
    EXPECT_EQ(boolsSent(saveDonePin), (std::vector<bool>{true, false}));
    EXPECT_TRUE(textsSent(textPin).empty()); // the module's text is not echoed

    // A save-done pin already true gets only false.
    host.clearWrites();
    // The module now takes the pin to be true. Sending true again would be no change, so the pulse
    // shrinks to its closing false.
    deliver(saveDonePin, rawBool(true));
    setText(u"second");
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    EXPECT_EQ(readBytes(file), "second");
    EXPECT_EQ(boolsSent(saveDonePin), std::vector<bool>{false});
}

TEST_F(TextFileHost, CancelChangesNothing)
{
    const auto file = folder / "cancel.txt";
    writeBytes(file, "content");
    setFileName(file);
    // The text in memory differs from the file's content, so an unwanted read or an unwanted write
    // would both show.
    setText(u"text");

    useDialog(openButtonPin, DialogScript::cancel());
    useDialog(saveButtonPin, DialogScript::cancel(1));
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(readBytes(file), "content");
    // The module must not even ask a cancelled dialog for its path.
    for (const auto& picker : host.dialogs.pickers())
        EXPECT_EQ(picker->record().chosenPathReads, 0);
}

TEST_F(TextFileHost, FailedWriteStoresNameButSendsNoPulse)
{
    // The parent folder does not exist, so opening the file for writing fails.
    const auto file = folder / "no-such-folder" / "a.txt";
    setText(u"text");
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    // The chosen name is sent although the write failed: storing it does not depend on the save
    // succeeding.
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{file.u16string()});
    EXPECT_TRUE(host.writesTo(saveDonePin).empty());

    // A confirmed dialog that names nothing: the empty name writes nothing.
    DialogScript noName = DialogScript::confirm("");
    // The dialog reports success without handing over a path, so the module is left with an empty
    // name.
    noName.writesPath = false;
    useDialog(saveButtonPin, noName);
    EXPECT_EQ(textsSent(fileNamePin), (std::vector<std::u16string>{file.u16string(), u""}));
    EXPECT_TRUE(host.writesTo(saveDonePin).empty());
}

// One row: the path chosen, where the host says the short name lies, what must end up in the file
// name pin, and whether the host is asked at all.
struct ShortNameCase
{
    const char* chosen;
    const char* resolvedTo; // null: the host finds nothing
    const char16_t* stored;
    // False where the name does not qualify for a short form, so that the host must not be asked.
    bool looksUp;
};

class TextFileShortName : public TextFileHost, public ::testing::WithParamInterface<ShortNameCase>
{
};

TEST_P(TextFileShortName, StoresShortNameOnlyWhenHostResolvesItToTheChosenPath)
{
    const ShortNameCase& c = GetParam();
    // Without an entry the scripted host finds nothing for the short name, which is the case of a
    // null resolvedTo.
    if (c.resolvedTo)
        host.resourcePaths[{"notes.txt", "Text"}] = c.resolvedTo;
    useDialog(openButtonPin, DialogScript::confirm(c.chosen));

    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{c.stored});
    using Lookups = std::vector<std::pair<std::string, std::string>>;
    // Compared in full, so a needless lookup fails a row just as a missing one does.
    const Lookups expected = c.looksUp ? Lookups{{"notes.txt", "Text"}} : Lookups{};
    EXPECT_EQ(host.resourceLookups, expected);
}

// The short name is stored only if the host leads it back to the very path chosen:
// C:\Other\notes.txt is another file, so the full path stays. Both kinds of slash end a folder. In
// the last two rows no lookup is made: NOTES.TXT has its extension in capitals, and in
// C:\my.dir\notes the dot belongs to the folder, not to the file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileShortName,
    ::testing::Values(ShortNameCase{"C:\\Texts\\notes.txt", "C:\\Texts\\notes.txt", u"notes.txt", true},
                      ShortNameCase{"C:\\Texts\\notes.txt", "C:\\Other\\notes.txt", u"C:\\Texts\\notes.txt", true},
                      ShortNameCase{"C:\\Texts\\notes.txt", nullptr, u"C:\\Texts\\notes.txt", true},
                      ShortNameCase{"/texts/notes.txt", "/texts/notes.txt", u"notes.txt", true},
                      ShortNameCase{"C:\\Texts\\NOTES.TXT", "C:\\Texts\\NOTES.TXT", u"C:\\Texts\\NOTES.TXT", false},
                      ShortNameCase{"C:\\my.dir\\notes", "C:\\my.dir\\notes", u"C:\\my.dir\\notes", false}));

TEST_F(TextFileHost, LoadsMissingEmptyAndByteOrderMarkedFiles)
{
    setText(u"before");

    setFileName(folder / "missing.txt");
    trigger(1);
    // A missing file sends nothing, whereas the empty file below sends an empty text: the two must
    // stay distinguishable.
    EXPECT_TRUE(textsSent(textPin).empty());

    writeBytes(folder / "empty.txt", "");
    setFileName(folder / "empty.txt");
    trigger(2);
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u""});

    // The mark is text like any other, and a save writes it back.
    writeBytes(folder / "bom.txt", "\xEF\xBB\xBF" "A");
    setFileName(folder / "bom.txt");
    trigger(3);
    // The three bytes EF BB BF decode to the one character U+FEFF, which stays in front of the A.
    EXPECT_EQ(textsSent(textPin).back(), u"\uFEFFA");
    const auto copy = folder / "copy.txt";
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(copy)));
    // The literal is split because a hex escape takes every hex digit that follows it, and A is
    // one.
    EXPECT_EQ(readBytes(copy), "\xEF\xBB\xBF" "A");
}

TEST_F(TextFileHost, FileThatIsNotUtf8ChangesNothing)
{
    writeBytes(folder / "good.txt", "good");
    setFileName(folder / "good.txt");
    trigger(1);
    ASSERT_EQ(textsSent(textPin), std::vector<std::u16string>{u"good"});

    // C3 opens a two-byte character, but 41 is no continuation byte, so the whole file is refused,
    // its valid beginning included.
    writeBytes(folder / "bad.txt", "bad \xC3\x41");
    setFileName(folder / "bad.txt");
    trigger(2);
    EXPECT_EQ(textsSent(textPin).size(), 1u);

    // Its bytes did not replace the text either: a save writes the old text.
    const auto copy = folder / "copy.txt";
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(copy)));
    EXPECT_EQ(readBytes(copy), "good");
}

TEST_F(TextFileHost, LateCompletionOnlyStoresTheName)
{
    const auto file = folder / "late.txt";
    writeBytes(file, "on disk");
    setText(u"in memory");

    // Held, so the confirm on the next line comes after the button's callback has returned. By
    // then the name may still be stored, but the file is neither read nor written.
    ScriptedFilePicker& open = useDialog(openButtonPin, DialogScript::hold());
    open.confirm(utf8Of(file));
    ScriptedFilePicker& save = useDialog(saveButtonPin, DialogScript::hold());
    save.confirm(utf8Of(file));

    // Both dialogs named the same file, yet the name was sent once: a name equal to the one
    // already stored is not sent again.
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{file.u16string()});
    EXPECT_TRUE(textsSent(textPin).empty());
    EXPECT_TRUE(host.writesTo(saveDonePin).empty());
    // The file still differs from the text in memory, which shows that the late save wrote
    // nothing.
    EXPECT_EQ(readBytes(file), "on disk");
}

TEST_F(TextFileHost, SecondStartReleasesPendingDialogAndIgnoresItsLateCompletion)
{
    ScriptedFilePicker& first = useDialog(openButtonPin, DialogScript::hold());
    ScriptedFilePicker& second = useDialog(saveButtonPin, DialogScript::hold());
    // Starting the second dialog gives back the first at once, without waiting for it to complete.
    EXPECT_EQ(first.references(), 0);
    EXPECT_EQ(second.references(), 1);

    // The first dialog still reports a choice after it was given back. The module must neither
    // read its path nor send anything, and the second dialog must go on working.
    first.confirm(utf8Of(folder / "first.txt"));
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(first.record().chosenPathReads, 0);

    second.confirm(utf8Of(folder / "second.txt"));
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{(folder / "second.txt").u16string()});
}

TEST_F(TextFileHost, DestructionReleasesPendingDialogOnce)
{
    ScriptedFilePicker& pending = useDialog(saveButtonPin, DialogScript::hold());
    EXPECT_TRUE(pending.heldCompletion());
    // Destroyed with the dialog still open. TearDown calls this again, and the count of releases
    // must stay at one.
    destroyObject();
    EXPECT_EQ(pending.references(), 0);
    EXPECT_EQ(pending.record().releases, 1);
}

TEST_F(TextFileHost, HostWithoutDialogsShowsNothing)
{
    setText(u"text");
    host.offersDialogProvider = false;
    pressAndRelease(openButtonPin);
    pressAndRelease(saveButtonPin);
    // With no provider offered, the module does not get as far as asking for a dialog.
    EXPECT_TRUE(host.dialogs.requestedTypes.empty());

    host.offersDialogProvider = true;
    // Now the provider exists but hands out no dialog: each button asks once for its own kind, 0
    // for open and 1 for save, and nothing follows.
    host.dialogs.deliversDialogs = false;
    pressAndRelease(openButtonPin);
    pressAndRelease(saveButtonPin);
    EXPECT_EQ(host.dialogs.requestedTypes, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(TextFileHost, ChosenNameThatIsNotUtf8IsRefused)
{
    setText(u"text");
    setFileName(folder / "kept.txt");
    // The byte FF cannot occur anywhere in UTF-8, so the name cannot be converted.
    const std::string badName = utf8Of(folder.path()) + "/bad\xFF.txt";
    useDialog(saveButtonPin, DialogScript::confirm(badName));
    // No write at all: the name stored before stays, and no pulse is sent.
    EXPECT_TRUE(host.writes.empty());
    // No file was created under a repaired or shortened form of the name either.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(TextFileHost, NonAsciiFileNameSavesAndLoads)
{
    // Built from UTF-8 explicitly, since a narrow string may be read in another encoding when it
    // becomes a path, as on Windows.
    const auto file = folder / testing_host::pathFromUtf8("\xC3\xA9t\xC3\xA9.txt");
    setText(u"caf\u00E9");
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(readBytes(file), "caf\xC3\xA9");

    writeBytes(file, "th\xC3\xA9");
    // No file name is delivered first: the trigger reads the file whose name the save stored.
    trigger(1);
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"th\u00E9"});
}

TEST_F(TextFileHost, ShortNameSavesAndLoadsTheChosenFileNotOneInTheCurrentFolder)
{
    // The chosen file lies in a resource folder; the current folder (where
    // the tests run) has no such file and must not get one.
    const auto chosen = folder / "notes.txt";
    // Checked beforehand, because a file left there earlier would make the same check after the
    // save meaningless.
    ASSERT_FALSE(std::filesystem::exists("notes.txt"));
    // The host leads the short name back to the chosen path, so the save stores notes.txt alone
    // while the bytes must still go to the full path.
    host.resourcePaths[{"notes.txt", "Text"}] = utf8Of(chosen);

    setText(u"saved by short name");
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(chosen)));
    EXPECT_EQ(textsSent(fileNamePin), std::vector<std::u16string>{u"notes.txt"});
    EXPECT_EQ(readBytes(chosen), "saved by short name");
    EXPECT_FALSE(std::filesystem::exists("notes.txt"));
    EXPECT_EQ(boolsSent(saveDonePin), (std::vector<bool>{true, false}));

    // A later trigger asks the host where the short name lies, and reads that.
    writeBytes(chosen, "changed on disk");
    // The save has already looked the name up once; clearing leaves the trigger's own lookup to be
    // counted.
    host.resourceLookups.clear();
    trigger(1);
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"changed on disk"});
    EXPECT_EQ(host.resourceLookups, (std::vector<std::pair<std::string, std::string>>{{"notes.txt", "Text"}}));

    // The open dialog reads the chosen file too.
    writeBytes(chosen, "opened");
    useDialog(openButtonPin, DialogScript::confirm(utf8Of(chosen)));
    EXPECT_EQ(textsSent(textPin).back(), u"opened");
}

TEST_F(TextFileHost, ShortNameTheHostCannotResolveIsOpenedAsGiven)
{
    // The tests run in the built programs' folder, which holds no such file:
    // nothing is read, and nothing else is looked up.
    setText(u"kept");
    // Delivered as bare text, since setFileName is used here with full paths, which are not looked
    // up.
    deliver(fileNamePin, rawText(u"unresolved-name.txt"));
    trigger(1);
    // Exactly one lookup. When it finds nothing, the name is tried as it stands, and no file of
    // that name exists.
    EXPECT_EQ(host.resourceLookups,
              (std::vector<std::pair<std::string, std::string>>{{"unresolved-name.txt", "Text"}}));
    EXPECT_TRUE(textsSent(textPin).empty());

    // A full path is opened as it stands, without asking.
    host.resourceLookups.clear();
    writeBytes(folder / "full.txt", "full");
    setFileName(folder / "full.txt");
    trigger(2);
    EXPECT_TRUE(host.resourceLookups.empty());
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"full"});
}

TEST_F(TextFileHost, ValueWithNegativeByteCountChangesNothingAndFails)
{
    setText(u"before");
    // The bytes themselves are a valid text, so a refusal can only come from the count passed with
    // them.
    const std::vector<uint8_t> bytes = rawText(u"after");
    for (const int32_t pin : {textPin, fileNamePin, saveButtonPin, loadTriggerPin})
    {
        // The sizes are spelled as int32_t so that the table call receives the types its
        // parameters have.
        EXPECT_EQ(callAt<int32_t>(ui, receivePinValueAt, pin, int32_t{0}, int32_t{-2},
                                  static_cast<const void*>(bytes.data())),
                  gmpi::MpResultFail);
        // Bytes counted but not given are refused the same way.
        EXPECT_EQ(callAt<int32_t>(ui, receivePinValueAt, pin, int32_t{0}, int32_t{4}, static_cast<const void*>(nullptr)),
                  gmpi::MpResultFail);
    }
    // Announces an update after the refused values. If any of them had been kept, the save below
    // would write something other than "before".
    ASSERT_EQ(callAt<int32_t>(ui, onPinUpdateAt, textPin, int32_t{0}), gmpi::MpResultOk);
    const auto file = folder / "out.txt";
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    EXPECT_EQ(readBytes(file), "before");
}

TEST_F(TextFileHost, FailedLoadsChangeNothing)
{
    writeBytes(folder / "good.txt", "good");
    setFileName(folder / "good.txt");
    trigger(1);
    ASSERT_EQ(textsSent(textPin), std::vector<std::u16string>{u"good"});

    // The first path is the folder itself, which exists but cannot be read as a file.
    std::vector<std::filesystem::path> unreadable{folder.path()};
#if !defined(_WIN32)
    // Devices and FIFOs are refused at once: the trigger returns.
    ASSERT_EQ(mkfifo(utf8Of(folder / "fifo").c_str(), 0600), 0);
    // Opening a FIFO without a writer would normally block, and the two devices never reach an
    // end, so a plain read would hang the test.
    unreadable.insert(unreadable.end(), {folder / "fifo", "/dev/zero", "/dev/urandom"});
#endif
#if defined(__linux__)
    unreadable.push_back("/proc/self/mem"); // fails with EIO at its first byte
#endif
    // Longer than the text pin can carry: refused by its length, unread.
    const auto huge = folder / "huge.txt";
    // Created empty and then extended, so the test does not have to write gigabytes itself.
    writeBytes(huge, "");
    std::error_code error;
    // One UTF-16 unit comes from at most three bytes of UTF-8. A file of 3 * 1073741823 + 1 =
    // 3221225470 bytes therefore always decodes to more than 0x3FFFFFFF units.
    std::filesystem::resize_file(huge, 3ull * 0x3FFFFFFF + 1, error);
    // Where the file system refuses such a size, this case is left out and the others still run.
    if (!error)
        unreadable.push_back(huge);

    // Starts at 2 because 1 was used for the good file, and rises with each path. A repeated value
    // would read nothing and let a case pass without testing it.
    int32_t value = 2;
    for (const auto& path : unreadable)
    {
        SCOPED_TRACE(path.string());
        setFileName(path);
        trigger(value++);
        // Still the one text from the good file: no failed load sent anything, not even an empty
        // text.
        EXPECT_EQ(textsSent(textPin).size(), 1u);
    }
    // textUtf8 kept the last good text: a save writes it.
    const auto copy = folder / "copy.txt";
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(copy)));
    EXPECT_EQ(readBytes(copy), "good");
}

TEST_F(TextFileHost, SavingTheSameTextTwiceWritesTheSameFile)
{
    const auto file = folder / "twice.txt";
    setText(u"the same text €");
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    const std::string first = readBytes(file);
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    EXPECT_EQ(readBytes(file), first);
    // The second save changes nothing in the file, yet it is a completed save and sends its own
    // full pulse.
    EXPECT_EQ(boolsSent(saveDonePin), (std::vector<bool>{true, false, true, false}));
    // Only the file itself is in the folder: nothing left over from the saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

#if defined(_WIN32)
// Reading turns CR LF into LF, and saving turns LF back into CR LF, so the text pin carries plain
// LF while the file keeps the platform's line ends.
TEST_F(TextFileHost, TextModeTranslatesLineEndsOnWindows)
{
    const auto file = folder / "lines.txt";
    writeBytes(file, "a\r\nb\r\n");
    setFileName(file);
    trigger(1);
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"a\nb\n"});

    setText(u"x\ny");
    useDialog(saveButtonPin, DialogScript::confirm(utf8Of(file)));
    // Only the line end within the text is widened; no line end is added after the y.
    EXPECT_EQ(readBytes(file), "x\r\ny");
}

TEST_F(TextFileHost, CtrlZEndsTheReadOnWindows)
{
    const auto file = folder / "eof.txt";
    // In text mode the byte 1A ends the file, so cd is never seen. The literal is split because c
    // and d are hex digits and would otherwise join the escape.
    writeBytes(file, "ab\x1A" "cd");
    setFileName(file);
    trigger(1);
    EXPECT_EQ(textsSent(textPin), std::vector<std::u16string>{u"ab"});
}
#endif
} // namespace
