#include <mpsdk/dialogs/FilePicker.h>

#include <mpsdk/gui/EnumListIterator.h>
#include <mpsdk/gui/MpString.h>
#include <mpsdk/utf8/Utf8Conversion.h>
#include <mpsdk/dialogs/PathNames.h>

FilePicker::~FilePicker()
{
    completion.disarm();
    for (auto& handler : setAsideCompletions)
        handler.disarm();
    awaitingCompletion = false; // nothing is set aside any more
    if (dialog)
        release();
}

bool FilePicker::create(IMpDialogProvider& provider, int32_t dialogType)
{
    if (dialog)
        release();
    IMpFilePicker* created = nullptr;
    provider.newFileDialog(dialogType, &created);
    dialog = created;
    return dialog != nullptr;
}

void FilePicker::offerExtensions(std::u16string_view list)
{
    if (!dialog)
        return;
    EnumListIterator extensions{std::u16string(list)};
    if (extensions.count() == 0)
    {
        dialog->addFileType("*", "");
        return;
    }
    for (extensions.restart(); extensions.index != -1; extensions.advance())
        dialog->addFileType(gmpi_sdk::wideToUtf8(extensions.text).c_str(), "");
}

void FilePicker::presetPath(std::string_view path)
{
    if (!dialog)
        return;
    dialog->presetFileName(fileNameOf(path).c_str());
    dialog->presetFolder(folderOf(path).c_str());
}

void FilePicker::launch(gmpi_gui::MpCompletionHandler::Function onComplete)
{
    if (!dialog)
        return;
    activeCompletion->rearm([this, onComplete = std::move(onComplete)](int32_t result) {
        if (!awaitingCompletion || !dialog)
            return;
        awaitingCompletion = false;
        onComplete(result);
    });
    awaitingCompletion = true;
    dialog->showDialog(activeCompletion);
}

std::string FilePicker::chosenPath() const
{
    return dialog ? chosenPathOf(*dialog) : std::string();
}

std::string FilePicker::chosenPathOf(IMpFilePicker& dialog)
{
    gmpi_sdk::MpString path;
    dialog.getChosenPath(&path);
    return path.str();
}

FilePicker::DialogReference FilePicker::takeDialog()
{
    DialogReference taken(dialog);
    dialog = nullptr;
    setAsideHandlerIfAwaited();
    return taken;
}

void FilePicker::release()
{
    // Released when this holder ends, also if setting the handler aside fails.
    const DialogReference released = takeDialog();
}

void FilePicker::setAsideHandlerIfAwaited()
{
    if (!awaitingCompletion)
        return;
    // The released dialog may still complete through this handler: disarm it
    // and keep it alive, and give later dialogs a handler of their own.
    activeCompletion->disarm();
    // A handler set aside earlier that no host holds a reference on any more
    // (only its own count of 1 is left) cannot be called again: free it, so
    // dialogs replaced while open do not add up over the object's life.
    setAsideCompletions.remove_if([this](const gmpi_gui::MpCompletionHandler& handler) {
        return &handler != activeCompletion && handler.currentReferenceCount() <= 1;
    });
    setAsideCompletions.emplace_front();
    activeCompletion = &setAsideCompletions.front();
    awaitingCompletion = false;
}
