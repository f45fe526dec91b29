#pragma once

// Holds the host's file dialog while it runs, and the completion handler that
// the dialog calls when the user has finished.
//
// One dialog at a time: asking for a new dialog releases one still held. A
// completion runs the launched function only while its dialog is still held
// and has not completed yet; a completion arriving later (a second one, or one
// from a dialog already released) is ignored.
//
// The handler given to a dialog stays alive as long as this holder, since a
// host may call it at any time before the dialog ends. Normally one handler
// (held by value) serves every dialog in turn; only when a dialog is released
// before it completed is its handler disarmed and set aside, and the next
// dialog gets a fresh one, so that a late completion of the released dialog
// cannot pass for the completion of the next. A handler set aside is freed
// once no host holds a reference on it any more.

#include <cstdint>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>

#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/dialogs/MpCompletionHandler.h>

class FilePicker
{
public:
    struct DialogReleaser
    {
        void operator()(IMpFilePicker* picker) const noexcept { picker->release(); }
    };
    // A dialog reference that is released when the holder ends.
    using DialogReference = std::unique_ptr<IMpFilePicker, DialogReleaser>;

    FilePicker() = default;
    // Disarms every handler first, so a completion that the release of a
    // dialog might set off finds nothing to run, then releases the dialog.
    ~FilePicker();
    FilePicker(const FilePicker&) = delete;
    FilePicker& operator=(const FilePicker&) = delete;

    // Releases any dialog still held, then asks the provider for a new one of
    // the type (0 open, 1 save). Answers whether a dialog was delivered.
    bool create(IMpDialogProvider& provider, int32_t dialogType);

    // Offers the held dialog each extension of a comma-separated list, with an
    // empty description; the empty list offers "*".
    void offerExtensions(std::u16string_view list);

    // Presets the held dialog's file name and folder from a UTF-8 path.
    void presetPath(std::string_view path);

    // Shows the held dialog. onComplete runs with the dialog's result when the
    // host completes it, possibly before this call returns.
    void launch(gmpi_gui::MpCompletionHandler::Function onComplete);

    bool holdsDialog() const { return dialog != nullptr; }

    // The chosen path of the held dialog (empty when none is held).
    std::string chosenPath() const;
    static std::string chosenPathOf(IMpFilePicker& dialog);

    // Hands the held dialog over to the caller, leaving none held.
    DialogReference takeDialog();

    // Empties the held dialog, then releases the reference it held.
    void release();

    // The handler the next or current dialog is given.
    const gmpi_gui::MpCompletionHandler& currentCompletion() const { return *activeCompletion; }

private:
    // Called whenever the held dialog leaves this holder.
    void setAsideHandlerIfAwaited();

    IMpFilePicker* dialog = nullptr;
    gmpi_gui::MpCompletionHandler completion;
    // Handlers of dialogs released before they completed, disarmed.
    std::forward_list<gmpi_gui::MpCompletionHandler> setAsideCompletions;
    gmpi_gui::MpCompletionHandler* activeCompletion = &completion;
    // The active handler was handed to a dialog whose completion has not come.
    bool awaitingCompletion = false;
};
