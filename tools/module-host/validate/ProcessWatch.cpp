/*
 * Compares the process with a snapshot and turns each difference into a sentence naming the call.
 * The constructor takes the snapshot, so it must run before the module's first call; afterCall
 * then compares and moves the snapshot forward, while atEnd compares thread and descriptor counts
 * with the untouched first ones. All findings gather in one list, in the order found.
 */
#include "ProcessWatch.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
std::string octal(int mask)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mask));
    return text;
}

// 0 and 1 are the values of SIG_DFL and SIG_IGN on the usual platforms.
std::string handlerText(uintptr_t handler)
{
    if (handler == 0)
        return "the default";
    if (handler == 1)
        return "ignored";
    char text[32];
    std::snprintf(text, sizeof text, "a handler at 0x%llx", static_cast<unsigned long long>(handler));
    return text;
}
} // namespace

// Cuts to 40 bytes before quoting, while the count in front is that of everything written.
std::string writtenText(const std::string& bytes, const char* stream)
{
    const size_t shown = 40;
    return std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte on " : " bytes on ") + stream + ": " +
           quotedText(bytes.substr(0, shown)) + (bytes.size() > shown ? " ..." : "");
}

ProcessWatch::ProcessWatch() : state(processState()), counts(processCounts())
{
}

void ProcessWatch::afterCall(const std::string& call)
{
    const ModuleOutput output = takeModuleOutput();
    if (!output.out.empty())
        found.push_back(call + " wrote " + writtenText(output.out, "standard output"));
    if (!output.err.empty())
        found.push_back(call + " wrote " + writtenText(output.err, "standard error"));

    ProcessState now = processState();
    if (now.folder != state.folder)
    {
        found.push_back(call + " changed the current folder from \"" + state.folder + "\" to \"" + now.folder + "\"");
        std::error_code ignored;
        std::filesystem::current_path(pathFromUtf8(state.folder), ignored);
        // Keeps the old folder as the one to compare with. Should going back fail, the next call
        // is reported as well.
        now.folder = state.folder;
    }
    if (now.fileMask != state.fileMask)
        found.push_back(call + " changed the umask from " + octal(state.fileMask) + " to " + octal(now.fileMask));
    // Handlers are paired by signal number, so a signal found in just one of the two lists is not
    // reported.
    if (now.signals != state.signals)
        for (const auto& [number, handler] : now.signals)
            for (const auto& [was, before] : state.signals)
                if (was == number && before != handler)
                    found.push_back(call + " changed the handling of " + signalName(number) + " from " +
                                    handlerText(before) + " to " + handlerText(handler));
    state = std::move(now);
}

void ProcessWatch::atEnd()
{
    const ProcessCounts now = processCounts();
    // An unknown count is -1: the first test covers it before, and after it can't exceed the
    // earlier count.
    if (counts.threads >= 0 && now.threads > counts.threads)
        found.push_back("after the last release and the unload, " + std::to_string(now.threads - counts.threads) +
                        (now.threads - counts.threads == 1 ? " thread the module started still runs"
                                                           : " threads the module started still run") +
                        " (threads: " + std::to_string(counts.threads) + " before, " + std::to_string(now.threads) +
                        " after)");
    if (counts.descriptors >= 0 && now.descriptors > counts.descriptors)
        found.push_back("after the last release and the unload, " +
                        std::to_string(now.descriptors - counts.descriptors) + " more descriptors are open (" +
                        std::to_string(counts.descriptors) + " before, " + std::to_string(now.descriptors) + " after)");
}
} // namespace module_host::validate
