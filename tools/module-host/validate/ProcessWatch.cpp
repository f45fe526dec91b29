/*
 * Takes a snapshot of the process when constructed and reports, as lines of text, whatever later
 * differs from it. After a call, a cheap fingerprint decides whether the full state has to be read
 * and compared; a state that differs becomes the new baseline, so the next call is judged only for
 * what it changed itself. The closing step works from the counts and leftovers taken at
 * construction instead, which are never updated in between.
 */
#include "ProcessWatch.h"

#include "IsolatedRun.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
// Whether two paths name one library (on Windows whatever the case and the
// separators).
bool sameLibrary(std::string a, std::string b)
{
#if defined(_WIN32)
    // Works byte by byte, so "C:\Mods\A.dll" and "c:/mods/a.dll" both become "c:/mods/a.dll". The
    // cast to unsigned char is needed because tolower is undefined for negative values other than
    // EOF.
    for (std::string* path : {&a, &b})
        for (char& c : *path)
            c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    return a == b;
}
} // namespace

std::string writtenText(const std::string& bytes, const char* stream)
{
    // The count in front is the full size, only the quoted part is cut: 41 bytes give "41 bytes
    // on", the first 40 bytes and " ...", while exactly 40 are shown whole without the dots.
    const size_t shown = 40;
    return std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte on " : " bytes on ") + stream + ": " +
           quotedText(bytes.substr(0, shown)) + (bytes.size() > shown ? " ..." : "");
}

// Members are initialised in the order the class declares them, not in the order written here:
// warmed must stay first and state must stay ahead of the two descriptor maps, which copy from it.
ProcessWatch::ProcessWatch(std::string modulePath)
    : warmed((processFingerprint(), true)), state(processState()), counts(processCounts()), initialDescriptors(state.descriptors),
      lastDescriptors(state.descriptors), initialLeftovers(leftovers()), modulePath(std::move(modulePath)),
      lastFingerprint()
{
    std::vector<int> host;
    for (const auto& [descriptor, text] : initialDescriptors)
        host.push_back(descriptor);
    // The host's descriptor numbers are handed over before the baseline fingerprint is taken, so
    // that this one and the later ones it is compared with are made under the same setting.
    fingerprintDescriptors(host);
    lastFingerprint = processFingerprint();
}

void ProcessWatch::afterCall(const std::string& call)
{
    // Taken before the early return below, since output alone need not alter the fingerprint and
    // would otherwise go unreported.
    const ModuleOutput output = takeModuleOutput();
    if (!output.out.empty())
        found.push_back(call + " wrote " + writtenText(output.out, "standard output"));
    if (!output.err.empty())
        found.push_back(call + " wrote " + writtenText(output.err, "standard error"));

    // Most calls change nothing: the fingerprint tells at little cost.
    std::string fingerprint = processFingerprint();
    if (fingerprint == lastFingerprint)
        return;
    ProcessState now = processState();
    if (now.folder != state.folder)
    {
        found.push_back(call + " changed the current folder from \"" + state.folder + "\" to \"" + now.folder + "\"");
        std::error_code ignored;
        // The error_code overload keeps a failed change of folder from throwing out of the
        // observer.
        std::filesystem::current_path(pathFromUtf8(state.folder), ignored);
        now.folder = state.folder;
    }
    compare(call, state.attributes, now.attributes);
    // Only descriptors open at construction are followed here; one the module opens itself is left
    // to atEnd, because it may still be closed before then.
    for (const auto& [descriptor, was] : initialDescriptors)
    {
        const auto at = now.descriptors.find(descriptor);
        const std::string is = at == now.descriptors.end() ? std::string("closed") : at->second;
        // The lookup cannot fail: lastDescriptors starts with the same keys as initialDescriptors,
        // and only its values are ever assigned. If descriptor 5 is closed, that is told once; if
        // it is opened again later, the line reads from "closed" to the new text.
        const auto reported = lastDescriptors.find(descriptor);
        if (is != reported->second)
        {
            found.push_back(call + " changed the host's descriptor " + std::to_string(descriptor) + " from " +
                            reported->second + " to " + is);
            reported->second = is;
        }
    }
    state = std::move(now);
    // Computed afresh rather than reusing the value from above, which was taken before the folder
    // was put back and would make the next call look like a change.
    lastFingerprint = processFingerprint();
}

// Reports names that were added, removed or given another value. With before {A=1, C=3} and after
// {A=2, B=5}, the lines are A from 1 to 2, B from "not set" to 5, then C from 3 to "not set".
void ProcessWatch::compare(const std::string& call, const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after)
{
    // Both maps are ordered by name: one pass over the two.
    auto was = before.begin();
    auto is = after.begin();
    const std::string unset = "not set";
    // The flags and mask of a handler come and go with the handler, which is
    // told itself.
    const auto ofAHandler = [](const std::string& name) { return name.find("'s handler (") != std::string::npos; };
    while (was != before.end() || is != after.end())
    {
        // The end tests come first so that neither iterator is dereferenced past its map. A
        // smaller name on the old side cannot appear later on the new side, so it is gone.
        if (is == after.end() || (was != before.end() && was->first < is->first))
        {
            if (!ofAHandler(was->first))
                found.push_back(call + " changed " + was->first + " from " + was->second + " to " + unset);
            ++was;
        }
        else if (was == before.end() || is->first < was->first)
        {
            if (!ofAHandler(is->first))
                found.push_back(call + " changed " + is->first + " from " + unset + " to " + is->second);
            ++is;
        }
        else
        {
            // Handler details are not filtered here: when the name exists on both sides, a changed
            // mask or flag is a finding of its own.
            if (was->second != is->second)
                found.push_back(call + " changed " + was->first + " from " + was->second + " to " + is->second);
            ++was;
            ++is;
        }
    }
}

void ProcessWatch::atEnd()
{
    const ProcessCounts now = processCounts();
    // A negative baseline count switches the comparison off. With 4 threads before and 6 after,
    // the line speaks of 2 threads; fewer threads than before are no finding.
    if (counts.threads >= 0 && now.threads > counts.threads)
        found.push_back("after the last release and the unload, " + std::to_string(now.threads - counts.threads) +
                        (now.threads - counts.threads == 1 ? " thread the module started still runs"
                                                           : " threads the module started still run") +
                        " (threads: " + std::to_string(counts.threads) + " before, " + std::to_string(now.threads) +
                        " after)");
    if (counts.descriptors >= 0 && now.descriptors > counts.descriptors)
    {
        // The length is tested before each addition, so the list stops growing once it reaches 400
        // characters, though the last entry may run past that.
        std::string named;
        for (const auto& [descriptor, text] : processState().descriptors)
            if (initialDescriptors.count(descriptor) == 0 && named.size() < 400)
                named += (named.empty() ? ": " : "; ") + std::to_string(descriptor) + " (" + text + ")";
        found.push_back("after the last release and the unload, " +
                        std::to_string(now.descriptors - counts.descriptors) + " more descriptors are open (" +
                        std::to_string(counts.descriptors) + " before, " + std::to_string(now.descriptors) + " after)" +
                        named);
    }
    const Leftovers left = leftovers();
    // Keeps the order of the second list and tests membership only, so an item that was already
    // there before is not reported however often it occurs now.
    const auto newOnes = [](const std::vector<std::string>& before, const std::vector<std::string>& after) {
        std::vector<std::string> added;
        for (const std::string& item : after)
            if (std::find(before.begin(), before.end(), item) == before.end())
                added.push_back(item);
        return added;
    };
    for (const std::string& library : newOnes(initialLeftovers.libraries, left.libraries))
        if (!sameLibrary(library, modulePath))
            found.push_back("after the last release and the unload, the library " + library +
                            " is still loaded: the module loaded it and never unloaded it");
    // Walks by index because children and childIds run in parallel: the text at i is what is
    // reported, the id at i is what endProcess needs.
    for (size_t i = 0; i < left.children.size(); ++i)
        if (std::find(initialLeftovers.children.begin(), initialLeftovers.children.end(), left.children[i]) ==
            initialLeftovers.children.end())
        {
            found.push_back("after the last release and the unload, the " + left.children[i] +
                            " the module started still runs");
            endProcess(left.childIds[i]); // the machine is left as it was
        }
    for (const std::string& lock : newOnes(initialLeftovers.locks, left.locks))
        found.push_back("after the last release and the unload, the module still holds a " + lock);
}
} // namespace module_host::validate
