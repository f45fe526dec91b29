#pragma once

// The file dialogs a host made for the module: newFileDialog's work for any
// dialog provider, and what became of each dialog afterwards. The dialogs
// live here until the host forgets them, so a module that releases one too
// often or uses it after its release touches no freed memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <mpsdk/host/HostFilePicker.h>

namespace mpsdk::host
{
class DialogAnswers;
class Trace;

class FileDialogs
{
public:
    FileDialogs(DialogAnswers& chooser, Trace& trace);

    // newFileDialog: a new dialog of a known kind (open or save) in out with
    // one reference for the module, answering MpResultOk; any other kind is
    // refused with MpResultUnsupported and out null.
    int32_t create(int32_t dialogKind, IMpFilePicker** returnFileDialog);

    // Every dialog made and not forgotten, oldest first.
    const std::vector<std::unique_ptr<HostFilePicker>>& all() const { return dialogs; }
    HostFilePicker& last() { return *dialogs.back(); }
    // The sum of the counts of all dialogs: 0 when the module holds none.
    int32_t referencesHeld() const;

    // Every dialog the module did not give back, as one line each; empty
    // when all came back to 0.
    std::vector<std::string> unreleased() const;
    // Drops the dialogs the module gave back and the host does not hold open,
    // so a long run's records do not grow.
    void forgetFinished();

private:
    DialogAnswers& chooser;
    Trace& trace;
    std::vector<std::unique_ptr<HostFilePicker>> dialogs;
};
} // namespace mpsdk::host
