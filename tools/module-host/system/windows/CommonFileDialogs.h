#pragma once

// The module's file dialogs answered on Windows by the system's common item
// dialog (IFileOpenDialog, IFileSaveDialog), opened over show's window with
// the file types, the preset name and the preset folder the module asked
// for, and modal: the completion reaches the module before showDialog
// returns, a cancel as a cancel. Answers given on the command line
// (--open FILE, --save FILE) are used first, in order, each for the next
// dialog of its kind.

// Win32 first, through the framework's one include of it.
#include "HostWindow.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "HostKit.h"
#include <mpsdk/host/DialogAnswers.h>
#include <mpsdk/host/FileDialogs.h>
#include <mpsdk/host/Trace.h>

namespace module_host
{
class CommonFileDialogs final : public DialogAnswers
{
public:
    explicit CommonFileDialogs(Trace& callTrace) : trace(callTrace) {}

    void answerNext(int32_t dialogKind, std::string fullPath) { given[dialogKind].push_back(std::move(fullPath)); }
    // Where the module's dialogs are recorded, and the window they belong to.
    void showFor(FileDialogs& made, HWND window)
    {
        dialogs = &made;
        parent = window;
    }

    DialogAnswer answer(int32_t dialogKind) override;

private:
    Trace& trace;
    FileDialogs* dialogs = nullptr;
    HWND parent = nullptr;
    std::map<int32_t, std::deque<std::string>> given;
};
} // namespace module_host
