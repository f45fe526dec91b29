/*
 * Answers a module's file dialog from paths queued beforehand, or else by running the desktop's
 * chooser through GTK. For the chooser, answer finds the picker that the module is showing and
 * carries its file types, folder and file name over before the dialog runs. The call blocks until
 * the user is done, and anything but an accepted file with a path in UTF-8 becomes a cancel.
 */
#include "workbench/gtk/DesktopFileDialogs.h"

#include <gtk/gtk.h>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/interfaces/Dialogs.h>
#include "workbench/Workbench.h"

namespace module_host
{
namespace
{
// "*.txt" that also takes "NOTES.TXT": GTK 3's patterns are case-sensitive.
std::string anyCasePattern(const std::string& extension)
{
    // Each letter becomes a set of its two cases: "txt" gives "*.[tT][xX][tT]" and "mp3" gives
    // "*.[mM][pP]3".
    std::string pattern = "*.";
    for (const char c : extension)
    {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        // Digits, signs and the bytes of non-ASCII characters have no ASCII case and are copied
        // unchanged, which keeps UTF-8 sequences whole.
        if (lower == upper)
            pattern += c;
        else
            pattern += std::string("[") + lower + upper + "]";
    }
    return pattern;
}

// The latest setting wins, but an empty one does not erase those before it: "/a", "/b", "" gives
// "/b".
std::string lastNonEmpty(const std::vector<std::string>& values)
{
    for (auto value = values.rbegin(); value != values.rend(); ++value)
        if (!value->empty())
            return *value;
    return {};
}

void addFilters(GtkFileChooser* chooser, const HostFilePicker::Record& record)
{
    bool any = false;
    for (const auto& [extension, description] : record.fileTypes)
    {
        // Entries for every file get no filter of their own; the "All files" one below covers them
        // when there are others.
        if (extension.empty() || extension == "*")
            continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        const std::string pattern = anyCasePattern(extension);
        // Extension "txt" described as "Text" reads "Text (*.txt)", and without a description just
        // "(*.txt)".
        const std::string name = (description.empty() ? std::string() : description + " ") + "(*." + extension + ")";
        gtk_file_filter_set_name(filter, name.c_str());
        gtk_file_filter_add_pattern(filter, pattern.c_str());
        // The filter is created with a floating reference that the chooser takes over, so it is
        // not released here.
        gtk_file_chooser_add_filter(chooser, filter);
        any = true;
    }
    // Without a filter the chooser shows every file anyway, so a lone "All files" would offer no
    // choice.
    if (!any)
        return;
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
}
} // namespace

const HostFilePicker* DesktopFileDialogs::shownDialog(int32_t dialogKind) const
{
    if (!workbench || !workbench->loaded())
        return nullptr;
    // The dialog being shown is the newest of its kind the module holds.
    const auto& all = workbench->loaded()->hostObject().dialogs().all();
    // Pickers the module has released can still be in the list, so those without references are
    // passed over.
    for (auto dialog = all.rbegin(); dialog != all.rend(); ++dialog)
        if ((*dialog)->kind() == dialogKind && (*dialog)->references() > 0)
            return dialog->get();
    return nullptr;
}

DialogAnswer DesktopFileDialogs::answer(int32_t dialogKind)
{
    // The first request for a kind creates an empty queue here and so falls through to the
    // desktop's dialog.
    auto& waiting = given[dialogKind];
    if (!waiting.empty())
    {
        // Paths are used up in the order given, one per dialog; the string is moved out before its
        // slot is removed.
        std::string path = std::move(waiting.front());
        waiting.pop_front();
        trace.line(std::string("host: the ") + fileDialogKindName(dialogKind) + " dialog is answered by the command line");
        return DialogAnswer::confirm(std::move(path));
    }

    const bool saving = dialogKind == MP_FILE_DIALOG_SAVE;
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(saving ? "Save File" : "Open File", parent,
                                    saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                    saving ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (saving)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Without a picker to read from, the dialog still opens, only with no filters or presets.
    if (const HostFilePicker* dialog = shownDialog(dialogKind))
    {
        const HostFilePicker::Record& record = dialog->record();
        addFilters(chooser, record);
        const std::string folder = lastNonEmpty(record.presetFolders);
        const std::string name = lastNonEmpty(record.presetFileNames);
        if (!folder.empty())
            gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        if (!name.empty())
        {
            // A file to be saved need not exist yet, so its name is just typed in. Opening selects
            // an existing file, which takes a full path, so a name without a folder is ignored.
            if (saving)
                gtk_file_chooser_set_current_name(chooser, name.c_str());
            else if (!folder.empty())
            {
                gchar* full = g_build_filename(folder.c_str(), name.c_str(), nullptr);
                gtk_file_chooser_select_filename(chooser, full);
                g_free(full);
            }
        }
    }
    trace.line(std::string("host: the desktop's ") + (saving ? "save" : "open") + " dialog is open");
    // This runs a nested main loop: timers and window events go on while the module's call is
    // still under way, which is the case Workbench::reload refuses.
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(native));
    DialogAnswer answered = DialogAnswer::cancel();
    if (response == GTK_RESPONSE_ACCEPT)
    {
        gchar* file = gtk_file_chooser_get_filename(chooser);
        // File names on disk need not be UTF-8, so the conversion can fail and give null even
        // though a file was chosen.
        gchar* utf8 = file ? g_filename_to_utf8(file, -1, nullptr, nullptr, nullptr) : nullptr;
        if (utf8)
            answered = DialogAnswer::confirm(utf8);
        else
            trace.line("host: the chosen file has no local path in UTF-8; the dialog is cancelled");
        // Both strings belong to this function, and g_free accepts null, so no path through the
        // branch needs its own cleanup.
        g_free(utf8);
        g_free(file);
    }
    // chooser is the same object seen as another type, so this one release covers both; it comes
    // after the last use of either.
    g_object_unref(native);
    return answered;
}
} // namespace module_host
