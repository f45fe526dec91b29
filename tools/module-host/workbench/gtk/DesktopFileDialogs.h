#pragma once

// The module's file dialogs answered by the desktop's own file chooser
// (GtkFileChooserNative: the portal's dialog where a portal runs, GTK's
// elsewhere), opened with the file types, the preset name and the preset
// folder the module asked for, over the workbench's window, and modal: the
// completion reaches the module before showDialog returns, a cancel as a
// cancel. Answers given on the command line (--open FILE, --save FILE) are
// used first, in order, each for the next dialog of its kind.

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "HostKit.h"
#include <mpsdk/host/DialogAnswers.h>
#include <mpsdk/host/FileDialogs.h>
#include <mpsdk/host/Trace.h>

typedef struct _GtkWindow GtkWindow;

namespace module_host
{
class Workbench;

class DesktopFileDialogs final : public DialogAnswers
{
public:
    explicit DesktopFileDialogs(Trace& trace) : trace(trace) {}

    // The answer for the next dialog of this kind (0 open, 1 save).
    void answerNext(int32_t dialogKind, std::string fullPath) { given[dialogKind].push_back(std::move(fullPath)); }
    // Where the dialogs' settings are read (the module's dialogs) and which
    // window they belong to.
    void showFor(Workbench& bench, GtkWindow* window)
    {
        workbench = &bench;
        parent = window;
    }

    DialogAnswer answer(int32_t dialogKind) override;

private:
    const HostFilePicker* shownDialog(int32_t dialogKind) const;

    Trace& trace;
    Workbench* workbench = nullptr;
    GtkWindow* parent = nullptr;
    std::map<int32_t, std::deque<std::string>> given;
};
} // namespace module_host
