/*
 * Hands out file pickers and keeps them in a list it owns, so a picker outlives the caller's last
 * release and its reference count can still be read. create adds to the list, referencesHeld and
 * unreleased report on it, and forgetFinished shrinks it.
 */
#include <mpsdk/host/FileDialogs.h>

#include <algorithm>

#include <mpsdk/host/Trace.h>

namespace mpsdk::host
{
FileDialogs::FileDialogs(DialogAnswers& answers, Trace& callTrace) : chooser(answers), trace(callTrace)
{
}

int32_t FileDialogs::create(int32_t dialogKind, IMpFilePicker** returnFileDialog)
{
    if (!returnFileDialog)
        return gmpi::MpResultFail;
    *returnFileDialog = nullptr;
    // The out pointer is already null here, so a refused kind leaves the caller no stale pointer.
    if (!isFileDialogKind(dialogKind))
    {
        trace.line("host: newFileDialog(" + std::to_string(dialogKind) + "): no such dialog kind");
        return gmpi::MpResultUnsupported;
    }
    dialogs.push_back(std::make_unique<HostFilePicker>(dialogKind, chooser, trace));
    *returnFileDialog = dialogs.back().get();
    trace.line(std::string("host: newFileDialog(") + dialogs.back()->kindName() + ")");
    return gmpi::MpResultOk;
}

int32_t FileDialogs::referencesHeld() const
{
    int32_t total = 0;
    for (const auto& dialog : dialogs)
        total += dialog->references();
    return total;
}

std::vector<std::string> FileDialogs::unreleased() const
{
    std::vector<std::string> lines;
    for (const auto& dialog : dialogs)
        if (dialog->references() != 0)
            lines.push_back(std::string("the ") + dialog->kindName() + " dialog ended with " +
                            std::to_string(dialog->references()) + " references instead of 0");
    return lines;
}

void FileDialogs::forgetFinished()
{
    // Only a count of exactly 0 qualifies: a dialog released too often stands at -1 and stays, so
    // unreleased can still report it.
    std::erase_if(dialogs, [](const auto& dialog) { return dialog->references() == 0 && !dialog->heldCompletion(); });
}
} // namespace mpsdk::host
