#pragma once

// How the host answers the module's file dialogs. The host's file picker asks
// once per shown dialog; a host may answer from a person, a script or the
// command line.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <mpsdk/interfaces/ResultCodes.h>

namespace mpsdk::host
{
// What one shown dialog does.
struct DialogAnswer
{
    enum class Action
    {
        Confirm, // completes with MpResultOk inside showDialog; getChosenPath yields path
        Cancel,  // completes with cancelCode (not MpResultOk) inside showDialog
        Hold,    // keeps the completion until the host calls complete() or confirm()
    };

    Action action = Action::Cancel;
    std::string path;
    int32_t cancelCode = gmpi::MpResultFail;
    // False: getChosenPath leaves the module's string as it was (a host that
    // answers nothing).
    bool writesPath = true;

    static DialogAnswer confirm(std::string chosen) { return {Action::Confirm, std::move(chosen), gmpi::MpResultFail, true}; }
    static DialogAnswer cancel(int32_t code = gmpi::MpResultFail) { return {Action::Cancel, {}, code, true}; }
    static DialogAnswer hold(std::string chosen = {}) { return {Action::Hold, std::move(chosen), gmpi::MpResultFail, true}; }

    bool operator==(const DialogAnswer&) const = default;
};

class DialogAnswers
{
public:
    virtual ~DialogAnswers() = default;
    // How the next dialog of this kind (0 open, 1 save) goes.
    virtual DialogAnswer answer(int32_t dialogKind) = 0;
};

// Answers from a script: each dialog of a kind takes the next answer given
// for that kind, in order; a dialog with no answer left is cancelled.
// Remembers the kind of every dialog shown.
class ScriptedDialogs final : public DialogAnswers
{
public:
    // The next dialog of this kind goes as told.
    void answerNext(int32_t dialogKind, DialogAnswer next) { answers[dialogKind].push_back(std::move(next)); }
    // The next dialog of this kind is confirmed with this path.
    void confirmNext(int32_t dialogKind, std::string path) { answerNext(dialogKind, DialogAnswer::confirm(std::move(path))); }
    // The next dialog of this kind is cancelled.
    void cancelNext(int32_t dialogKind) { answerNext(dialogKind, DialogAnswer::cancel()); }

    DialogAnswer answer(int32_t dialogKind) override
    {
        kinds.push_back(dialogKind);
        auto& waiting = answers[dialogKind];
        if (waiting.empty())
            return DialogAnswer::cancel();
        DialogAnswer next = std::move(waiting.front());
        waiting.pop_front();
        return next;
    }

    // The kind of every dialog shown so far, in order.
    const std::vector<int32_t>& dialogsShown() const { return kinds; }

private:
    std::map<int32_t, std::deque<DialogAnswer>> answers;
    std::vector<int32_t> kinds;
};
} // namespace mpsdk::host
