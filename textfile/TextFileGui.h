#pragma once

// TextFileGui moves text between a pin and a plain UTF-8 text file. It draws
// nothing; the host drives it through six pins, registered at the indices,
// and the class under the identifier and sub-type, that
// textfile/TextFilePins.h publishes. The text pin's value is kept as UTF-8 in
// textUtf8 too.

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/Unknown.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/gui/MpGuiPin.h>
#include <mpsdk/gui/SeGuiInvisibleBase.h>
#include <mpsdk/gui/StringGuiPin.h>
#include <mpsdk/dialogs/FilePicker.h>
#include <textfile/TextFilePins.h>

class TextFileGui final : public gmpi_sdk::Counted<SeGuiInvisibleBase>
{
public:
    TextFileGui();
    ~TextFileGui() override = default;

private:
    // Pin callbacks: each runs on every update of its pin, changed or not.
    void onSetText();
    void onOpenButton();
    void onSaveButton();
    void onLoadTrigger();

    // Asks the host for a file dialog of the type (0 open, 1 save), offers
    // "txt", presets it from the file-name pin and shows it.
    void startFileDialog(int32_t dialogType);
    // The dialog's completion, 0 when the user confirmed a file.
    void onFileDialogComplete(int32_t result);

    // The full path the host gives for a "Text" resource of that name, or the
    // empty text when it finds none (or there is no host).
    std::string resolveTextResource(const std::string& name);

    // Reads the file named by pinFileName into textUtf8 and pinText. A short
    // name (no folder in it) is first resolved by the host as a "Text"
    // resource; when the host finds nothing it is opened as given.
    void loadFile();
    // Reads the file at path into textUtf8 and pinText, all or nothing: a
    // file that cannot be read whole, is not UTF-8, or is too long for the
    // text pin changes neither.
    void loadFile(const std::string& path);
    // Writes textUtf8 to the file at path, all or nothing; true when every
    // byte is written and synced.
    bool saveFile(const std::string& path);

    StringGuiPin pinText;
    StringGuiPin pinFileName;
    MpGuiPin<bool> pinOpenButton;
    MpGuiPin<bool> pinSaveButton;
    MpGuiPin<bool> pinSaveDone;
    MpGuiPin<int> pinLoadTrigger;

    // The text as UTF-8: the last text the host delivered on pinText or the
    // last text read from a file, whichever came later. What a save writes.
    std::string textUtf8;
    // Button values at the end of their previous callbacks. Written only after
    // a dialog started by the callback has been shown, so a completion that
    // runs inside the show still sees the released button as true: that is
    // how it tells an open from a save.
    bool prevOpenButton = false;
    bool prevSaveButton = false;
    // Set by a save dialog's completion when the file was written in full.
    bool saveDone = false;
    FilePicker filePicker;
    int32_t lastTrigger = 0;
};

// The registered creation function: a new TextFileGui holding one reference.
gmpi::IMpUnknown* createTextFileGui();
