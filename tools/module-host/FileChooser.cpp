/*
 * Turns a dialog request into a confirmed path or a cancel. answer() goes through choose(), which
 * counts the dialog and keeps the result for the command to read afterwards; only Mode::Ask enters
 * the prompt loop.
 */
#include "FileChooser.h"

#include "HostPlatform.h"
#include "HostKit.h"
#include <mpsdk/host/TextEncoding.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host
{
mpsdk::host::DialogAnswer FileChooser::answer(int32_t dialogKind)
{
    const std::optional<std::string> chosen = choose(dialogKind);
    return chosen ? mpsdk::host::DialogAnswer::confirm(*chosen) : mpsdk::host::DialogAnswer::cancel();
}

std::optional<std::string> FileChooser::choose(int32_t dialogKind)
{
    // Counted before the answer is known, so a cancelled dialog still counts as shown.
    ++shown;
    switch (mode)
    {
    case Mode::GivenFile:
        last = fullPathOf(givenFile);
        break;
    case Mode::Ask:
        last = ask(dialogKind);
        break;
    case Mode::Cancel:
        last.reset();
        break;
    }
    return last;
}

std::optional<std::string> FileChooser::ask(int32_t dialogKind)
{
    // A kind other than 0 gets the save prompt and skips the check for readability.
    const bool opening = dialogKind == 0;
    for (;;)
    {
        prompts << (opening ? "Open file (empty to cancel): " : "Save as (empty to cancel): ") << std::flush;
        const std::optional<std::string> line = system::readTerminalLine();
        if (!line)
        {
            // End of input leaves the cursor behind the prompt, so the line is ended here.
            prompts << '\n';
            return std::nullopt;
        }
        if (line->empty())
            return std::nullopt;
        if (firstInvalidUtf8(*line))
        {
            prompts << "That path is not UTF-8 text.\n";
            continue;
        }
        // An open dialog offers only files that can be read.
        if (opening)
        {
            const std::string problem = whyUnreadable(*line);
            if (!problem.empty())
            {
                prompts << "Cannot read " << *line << ": " << problem << ".\n";
                continue;
            }
        }
        return fullPathOf(*line);
    }
}
} // namespace module_host
