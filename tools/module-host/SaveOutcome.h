#pragma once

// What a save left on disk, told from outside the module: the module reports
// no failure, so module-host looks at the file before and after the save and
// says what it holds, and why a save could not succeed where it can see it.

#include <cstdint>
#include <optional>
#include <string>

namespace module_host
{
class SaveOutcome
{
public:
    // Looks at the file before the save; with seenBefore false (a file chosen
    // at a prompt, known only after the save) what it held is not known.
    SaveOutcome(const std::string& utf8Path, const std::string& newText, bool seenBefore = true);

    // The message for a save the module did not confirm: what the file holds
    // now and, where visible, why.
    std::string failureMessage() const;
    // A note for a confirmed save that took up a backup left by an earlier,
    // interrupted save, or whose own backup could not be removed; empty when
    // there is nothing to tell.
    std::string recoveryNote() const;

private:
    struct Look
    {
        bool exists = false;
        bool regular = false;
        uintmax_t size = 0;
        std::optional<std::string> content; // when small enough to compare and readable
        bool backup = false;
        bool seen = false;
    };
    Look look() const;
    std::string backupPath() const;

    std::string path;
    std::string newText;
    Look before;
};
} // namespace module_host
