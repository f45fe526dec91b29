/*
 * Runs a FilePicker against a scripted provider whose dialogs either finish while being shown or
 * wait until the test completes them. A test creates a dialog, sets extensions or a path, launches
 * it with a callback and then reads what the dialog recorded. The main concern is ownership: a
 * held dialog is released once, whether by the callback, by a newer dialog or by the picker's
 * destruction. A completion that arrives after its dialog was released must not reach the
 * callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ScriptedHost.h"
#include <mpsdk/dialogs/FilePicker.h>

namespace
{
using testing_host::DialogScript;
using testing_host::ScriptedDialogProvider;
using testing_host::ScriptedFilePicker;
using FileTypes = std::vector<std::pair<std::string, std::string>>;

class FilePickerTest : public ::testing::Test
{
protected:
    // The script has to be queued before create asks the provider for a dialog. The returned
    // dialog belongs to the provider, so its record stays readable after the picker has released
    // it.
    ScriptedFilePicker& createDialog(DialogScript script)
    {
        provider.script(std::move(script));
        EXPECT_TRUE(picker.create(provider, 1));
        return provider.lastPicker();
    }

    void launchRecording()
    {
        picker.launch([this](int32_t result) {
            results.push_back(result);
            // The path is read before release, because it comes from the dialog that the picker
            // still holds at this point.
            paths.push_back(picker.chosenPath());
            picker.release();
        });
    }

    // Declared before the picker and so destroyed after it: a dialog still held at the end of a
    // test can be released while the provider exists.
    ScriptedDialogProvider provider;
    FilePicker picker;
    std::vector<int32_t> results;
    std::vector<std::string> paths;
};

TEST_F(FilePickerTest, OffersEachExtensionOrStar)
{
    // An empty list offers "*" instead of nothing. Blanks around an extension are dropped, and the
    // text reaches the dialog as UTF-8, so U+00E9 arrives as the two bytes C3 A9.
    const std::pair<std::u16string, FileTypes> cases[] = {
        {u"", {{"*", ""}}},
        {u"txt", {{"txt", ""}}},
        {u"txt, wav ,\u00E9", {{"txt", ""}, {"wav", ""}, {"\xC3\xA9", ""}}},
    };
    for (const auto& [list, expected] : cases)
    {
        ScriptedFilePicker& dialog = createDialog(DialogScript::cancel());
        picker.offerExtensions(list);
        EXPECT_EQ(dialog.record().fileTypes, expected);
        picker.release();
    }
}

TEST_F(FilePickerTest, PresetsFileNameAndFolder)
{
    // The columns are the path, the expected file name and the expected folder. A path without a
    // separator is passed whole as both.
    const char* const cases[][3] = {
        {"C:\\Texts\\notes.txt", "notes.txt", "C:\\Texts"},
        {"notes.txt", "notes.txt", "notes.txt"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        ScriptedFilePicker& dialog = createDialog(DialogScript::cancel());
        picker.presetPath(c[0]);
        EXPECT_EQ(dialog.record().presetFileNames, std::vector<std::string>{c[1]});
        EXPECT_EQ(dialog.record().presetFolders, std::vector<std::string>{c[2]});
        picker.release();
    }
}

TEST_F(FilePickerTest, CompletionInsideShowRunsOnceAndReleases)
{
    ScriptedFilePicker& dialog = createDialog(DialogScript::confirm("/a/b.txt"));
    launchRecording();
    // The result is already there when launch returns, so the callback released the dialog while
    // launch was still running.
    EXPECT_EQ(results, std::vector<int32_t>{0});
    EXPECT_EQ(paths, std::vector<std::string>{"/a/b.txt"});
    EXPECT_FALSE(picker.holdsDialog());
    EXPECT_EQ(dialog.references(), 0);
    EXPECT_EQ(dialog.record().releases, 1);
}

TEST_F(FilePickerTest, NoDialogDeliveredLeavesPickerEmpty)
{
    provider.deliversDialogs = false;
    EXPECT_FALSE(picker.create(provider, 0));
    EXPECT_FALSE(picker.holdsDialog());
    // Without a dialog these calls must do nothing, and the callback is dropped without being run.
    picker.offerExtensions(u"txt");
    picker.presetPath("a");
    launchRecording();
    EXPECT_TRUE(results.empty());
}

TEST_F(FilePickerTest, NewDialogReleasesHeldOneAndIgnoresItsLateCompletion)
{
    ScriptedFilePicker& first = createDialog(DialogScript::hold("/first.txt"));
    launchRecording();
    // Kept for comparing addresses. The waiting dialog still refers to this handler, so its
    // address cannot be taken by the new one.
    const gmpi_gui::MpCompletionHandler* firstHandler = &picker.currentCompletion();

    ScriptedFilePicker& second = createDialog(DialogScript::hold("/second.txt"));
    EXPECT_EQ(first.references(), 0);
    EXPECT_EQ(first.record().releases, 1);
    launchRecording();
    // The second dialog got a handler of its own.
    EXPECT_NE(&picker.currentCompletion(), firstHandler);

    first.complete(0); // late: its dialog is gone
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(first.record().chosenPathReads, 0);

    second.complete(0);
    EXPECT_EQ(paths, std::vector<std::string>{"/second.txt"});
    EXPECT_EQ(second.references(), 0);
    EXPECT_EQ(first.record().releasesBelowZero + second.record().releasesBelowZero, 0);
}

TEST_F(FilePickerTest, CompletionWithoutHeldDialogIsIgnored)
{
    ScriptedFilePicker& dialog = createDialog(DialogScript::hold("/a.txt"));
    launchRecording();
    picker.release();
    dialog.complete(0);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(dialog.record().releases, 1);
    EXPECT_FALSE(dialog.record().usedAfterRelease);
}

TEST_F(FilePickerTest, HandlerIsReusedWhileDialogsComplete)
{
    createDialog(DialogScript::confirm("/a.txt"));
    // The handler exists before launch. The first dialog completes during launch, which leaves the
    // handler free for the second.
    const gmpi_gui::MpCompletionHandler* handler = &picker.currentCompletion();
    launchRecording();
    ScriptedFilePicker& held = createDialog(DialogScript::hold());
    launchRecording();
    EXPECT_EQ(&picker.currentCompletion(), handler);
    // The host holds a reference on the handler while the dialog runs.
    EXPECT_EQ(handler->currentReferenceCount(), 2);
    held.complete(1);
    EXPECT_EQ(handler->currentReferenceCount(), 1);
    EXPECT_EQ(results, (std::vector<int32_t>{0, 1}));
}

TEST(FilePickerLifetime, DestructionReleasesHeldDialogOnce)
{
    ScriptedDialogProvider provider;
    provider.script(DialogScript::hold());
    // Declared outside the inner block, like the provider, so that both can be examined after the
    // picker is gone. Destruction releases the dialog but does not run the callback.
    int completions = 0;
    {
        FilePicker picker;
        ASSERT_TRUE(picker.create(provider, 0));
        picker.launch([&](int32_t) { ++completions; });
    }
    ScriptedFilePicker& dialog = provider.lastPicker();
    EXPECT_EQ(dialog.references(), 0);
    EXPECT_EQ(dialog.record().releases, 1);
    EXPECT_EQ(completions, 0);
}
} // namespace
