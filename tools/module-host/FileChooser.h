#pragma once

// Answers the module's file dialogs the way the command line asks: with the
// FILE given, by asking a person at the terminal, or by cancelling when there
// is neither.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <mpsdk/host/DialogAnswers.h>

namespace module_host
{
class FileChooser final : public mpsdk::host::DialogAnswers
{
public:
    enum class Mode
    {
        GivenFile, // answer with the FILE from the command line
        Ask,       // ask at the terminal
        Cancel,    // no FILE and no terminal
    };

    FileChooser(Mode mode, std::string givenFile, std::ostream& prompts)
        : mode(mode), givenFile(std::move(givenFile)), prompts(prompts)
    {
    }

    // Confirms a dialog of this kind (0 open, 1 save) with the full path the
    // user chose, or cancels it.
    mpsdk::host::DialogAnswer answer(int32_t dialogKind) override;

    // How many dialogs were answered, and the last answer.
    int dialogsShown() const { return shown; }
    const std::optional<std::string>& lastChoice() const { return last; }
    Mode answering() const { return mode; }

private:
    std::optional<std::string> choose(int32_t dialogKind);
    std::optional<std::string> ask(int32_t dialogKind);

    Mode mode;
    std::string givenFile;
    std::ostream& prompts;
    int shown = 0;
    std::optional<std::string> last;
};
} // namespace module_host
