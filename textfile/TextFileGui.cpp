#include "TextFileGui.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include <mpsdk/factory/MpFactory.h>
#include <mpsdk/interfaces/Query.h>
#include <mpsdk/gui/MpString.h>
#include <mpsdk/dialogs/PathNames.h>
#include "TextFileAccess.h"

namespace
{
const gmpi_sdk::ClassRegistration registration{textfile_pins::subType, textfile_pins::classId, &createTextFileGui};
} // namespace

gmpi::IMpUnknown* createTextFileGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new TextFileGui());
}

namespace
{
gmpi_sdk::PinDirection directionOf(textfile_pins::Direction direction)
{
    switch (direction)
    {
    case textfile_pins::Direction::in:
        return gmpi_sdk::PinDirection::in;
    case textfile_pins::Direction::out:
        return gmpi_sdk::PinDirection::out;
    case textfile_pins::Direction::inOut:
        break;
    }
    return gmpi_sdk::PinDirection::inOut;
}
} // namespace

TextFileGui::TextFileGui()
{
    // At the indices, under the names and with the directions the class
    // publishes (textfile/TextFilePins.h).
    namespace pins = textfile_pins;
    const auto nameOf = [](int32_t index) { return pins::all[index].field; };
    const auto directionAt = [](int32_t index) { return directionOf(pins::all[index].direction); };
    registerPin(pins::text, pinText, &TextFileGui::onSetText, nameOf(pins::text), directionAt(pins::text));
    registerPin(pins::fileName, pinFileName, nameOf(pins::fileName), directionAt(pins::fileName));
    registerPin(pins::openButton, pinOpenButton, &TextFileGui::onOpenButton, nameOf(pins::openButton),
                directionAt(pins::openButton));
    registerPin(pins::saveButton, pinSaveButton, &TextFileGui::onSaveButton, nameOf(pins::saveButton),
                directionAt(pins::saveButton));
    registerPin(pins::saveDone, pinSaveDone, nameOf(pins::saveDone), directionAt(pins::saveDone));
    registerPin(pins::loadTrigger, pinLoadTrigger, &TextFileGui::onLoadTrigger, nameOf(pins::loadTrigger),
                directionAt(pins::loadTrigger));
}

void TextFileGui::onSetText()
{
    textUtf8 = pinText.getUtf8();
}

void TextFileGui::onLoadTrigger()
{
    const int32_t trigger = pinLoadTrigger.value;
    const bool changed = trigger != lastTrigger;
    lastTrigger = trigger;
    if (changed)
        loadFile();
}

void TextFileGui::onOpenButton()
{
    if (!pinOpenButton.value && prevOpenButton)
        startFileDialog(MP_FILE_DIALOG_OPEN);
    prevOpenButton = pinOpenButton.value;
}

void TextFileGui::onSaveButton()
{
    if (!pinSaveButton.value && prevSaveButton)
    {
        startFileDialog(MP_FILE_DIALOG_SAVE);
        // A dialog that completed inside the show has saved by now. The host
        // sees true then false, or only false when the pin already held true.
        if (saveDone)
        {
            pinSaveDone.assign(true);
            pinSaveDone.assign(false);
        }
        prevSaveButton = pinSaveButton.value;
        saveDone = false;
        return;
    }
    prevSaveButton = pinSaveButton.value;
}

void TextFileGui::startFileDialog(int32_t dialogType)
{
    if (!host)
        return;
    // Borrowed from the host for this call only; never released.
    IMpDialogProvider* provider = nullptr;
    gmpi::query(*host, provider);
    if (!provider)
        return;

    if (!filePicker.create(*provider, dialogType))
        return;
    filePicker.offerExtensions(u"txt");
    filePicker.presetPath(pinFileName.getUtf8());
    filePicker.launch([this](int32_t result) { onFileDialogComplete(result); });
}

void TextFileGui::onFileDialogComplete(int32_t result)
{
    // The dialog leaves the picker now and is released when this completion
    // ends, however it ends. Reading or writing below may let the host start
    // another dialog; that one is then held on its own.
    const FilePicker::DialogReference finished = filePicker.takeDialog();
    if (!finished || result != 0)
        return;

    // The file is read or written at the path the user chose, also when the
    // pin is given the short name: that name means the chosen file only to
    // the host, not relative to the current folder.
    const std::string chosen = FilePicker::chosenPathOf(*finished);
    std::string name = chosen;

    // Prefer the short name when the host finds the file under it as a text
    // resource at exactly the chosen path.
    if (extensionOf(name) == "txt")
    {
        std::string shortName = fileNameOf(name);
        if (resolveTextResource(shortName) == name)
            name = std::move(shortName);
    }

    try
    {
        pinFileName.assignUtf8(name);
    }
    catch (const std::range_error&)
    {
        // The host chose a name that is not UTF-8: it names no file we can
        // store or open. Nothing changes; the dialog is still released.
        return;
    }

    if (prevOpenButton)
        loadFile(chosen);
    if (prevSaveButton && saveFile(chosen))
        saveDone = true;
}

void TextFileGui::loadFile()
{
    try
    {
        std::string path = pinFileName.getUtf8();
        if (!path.empty() && fileNameOf(path) == path)
        {
            if (std::string resolved = resolveTextResource(path); !resolved.empty())
                path = std::move(resolved);
        }
        loadFile(path);
    }
    catch (const std::exception&)
    {
        // Out of memory for the name: the file is left unread.
    }
}

std::string TextFileGui::resolveTextResource(const std::string& name)
{
    if (!host)
        return {};
    gmpi_sdk::MpString resolved;
    host->resolveResourcePath(name.c_str(), "Text", &resolved);
    return resolved.str();
}

void TextFileGui::loadFile(const std::string& path)
{
    try
    {
        std::optional<std::string> bytes = readTextFile(path, StringGuiPin::maxUtf8Bytes);
        if (!bytes)
            return;
        // Converted first: bytes that are not UTF-8, or a text longer than
        // the pin carries, change neither the pin nor textUtf8. The pin
        // takes the converted text by move.
        pinText.assignUtf8(*bytes);
        textUtf8 = std::move(*bytes);
    }
    catch (const std::exception&)
    {
        // Not UTF-8, too long for the pin, or too large for memory: the file
        // is left unread.
    }
}

bool TextFileGui::saveFile(const std::string& path)
{
    return writeTextFile(path, textUtf8);
}
