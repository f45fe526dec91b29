#pragma once

// How the host answers the module's file dialogs. The host's file picker asks
// it once per shown dialog; a host may answer from a person, a script or the
// command line.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mpsdk::host
{
class DialogAnswers
{
public:
    virtual ~DialogAnswers() = default;
    // The path the user chose in a dialog of this kind (0 open, 1 save), or
    // nothing when the dialog is cancelled.
    virtual std::optional<std::string> choose(int32_t dialogKind) = 0;
};

// Answers from a script: each dialog of a kind takes the next answer given
// for that kind, in order; a dialog with no answer left is cancelled.
// Remembers the kind of every dialog shown.
class ScriptedDialogs final : public DialogAnswers
{
public:
    // The next dialog of this kind is confirmed with this path.
    void confirmNext(int32_t dialogKind, std::string path) { answers[dialogKind].push_back(std::move(path)); }
    // The next dialog of this kind is cancelled.
    void cancelNext(int32_t dialogKind) { answers[dialogKind].push_back(std::nullopt); }

    std::optional<std::string> choose(int32_t dialogKind) override
    {
        kinds.push_back(dialogKind);
        auto& waiting = answers[dialogKind];
        if (waiting.empty())
            return std::nullopt;
        std::optional<std::string> answer = std::move(waiting.front());
        waiting.pop_front();
        return answer;
    }

    // The kind of every dialog shown so far, in order.
    const std::vector<int32_t>& dialogsShown() const { return kinds; }

private:
    std::map<int32_t, std::deque<std::optional<std::string>>> answers;
    std::vector<int32_t> kinds;
};
} // namespace mpsdk::host
