#pragma once

// What a module must leave as it found it in the host's process, read the
// same way on every platform (system/*/ProcessState.cpp). A value the
// platform cannot read stays at its "unknown" default and is not compared.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace module_host::validate
{
// How the attribute texts show a number and a signal's handling, alike on
// every platform.
inline std::string hexText(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

inline std::string handlerText(uintptr_t handler)
{
    if (handler == reinterpret_cast<uintptr_t>(SIG_DFL))
        return "the default";
    if (handler == reinterpret_cast<uintptr_t>(SIG_IGN))
        return "ignored";
    return "a handler at " + hexText(handler);
}

struct ProcessState
{
    std::string folder; // the current folder
    // Every other attribute of the process, of the calling thread and of the
    // C and C++ runtimes a module must leave as it found it, by the name a
    // message gives it ("the umask", "the handling of signal 10 (...)"), its
    // value as text. docs/validating.md lists them with their sources.
    std::map<std::string, std::string> attributes;
    // Each descriptor (handle) open, with its flags; only those the host had
    // open before the group are compared after each call (the module may keep
    // descriptors of its own while its objects live).
    std::map<int, std::string> descriptors;
};

// Reads the attributes once for both uses: every raw value goes into a
// fingerprint (cheap: compared after every call), and only when the texts are
// wanted (the fingerprint changed) its name and text are made as well.
class StateReader
{
public:
    explicit StateReader(ProcessState* texts) : texts(texts) { raw.reserve(4096); }

    // name and text are called only when texts are wanted.
    template <class Name, class Text>
    void add(unsigned long long value, Name&& name, Text&& text)
    {
        raw.append(reinterpret_cast<const char*>(&value), sizeof value);
        if (texts)
            texts->attributes[std::string(name())] = text();
    }
    template <class Name, class Text>
    void addBytes(std::string_view bytes, Name&& name, Text&& text)
    {
        const unsigned long long size = bytes.size();
        raw.append(reinterpret_cast<const char*>(&size), sizeof size).append(bytes);
        if (texts)
            texts->attributes[std::string(name())] = text();
    }
    template <class Text>
    void addDescriptor(int descriptor, unsigned long long value, Text&& text)
    {
        raw.append(reinterpret_cast<const char*>(&descriptor), sizeof descriptor)
            .append(reinterpret_cast<const char*>(&value), sizeof value);
        if (texts)
            texts->descriptors[descriptor] = text();
    }
    void folder(std::string_view path)
    {
        addBytes(path, [] { return "the current folder"; }, [] { return std::string(); });
        if (texts)
        {
            texts->attributes.erase("the current folder");
            texts->folder = std::string(path);
        }
    }
    const std::string& fingerprint() const { return raw; }
    // Whether names and texts are made (else the fingerprint alone).
    bool texting() const { return texts != nullptr; }

private:
    ProcessState* texts;
    std::string raw;
};

// Reads everything: the platform's attributes, then addRuntimeState.
void readProcessState(StateReader& reader);
// The C and C++ runtimes' global state, read the same way everywhere (the
// locales, the floating-point rounding, the iostreams' formats, the new and
// terminate handlers, the standard streams' orientation).
void addRuntimeState(StateReader& reader);

struct ProcessCounts
{
    // Every thread (POSIX); on Windows, whose system starts and ends threads
    // of its own pools at any time, those that began in a module library
    // marked with noteModuleLoaded.
    int threads = -1;
    int descriptors = -1; // open descriptors (handles on Windows)
    long long residentBytes = -1;
};

// What a module may leave behind only while it is loaded, read once every
// object is released and the library unloaded: each is a line naming what is
// left ("the library /usr/lib/libz.so.1 (loaded by the module, still loaded)").
struct Leftovers
{
    // The libraries mapped into the process, but for those the system loads on
    // its own behalf and keeps (the C library's helpers; Windows' own folder).
    std::vector<std::string> libraries;
    std::vector<std::string> children;  // processes started and still running
    std::vector<long long> childIds;    // theirs, in the same order
    std::vector<std::string> locks;     // file locks held
};
Leftovers leftovers();

// From now on the fingerprint reads only these descriptors (the host's: only
// they are compared after each call); the texts still list every one.
void fingerprintDescriptors(const std::vector<int>& descriptors);
// Every attribute with its text; the fingerprint alone (equal when nothing changed).
ProcessState processState();
std::string processFingerprint();
ProcessCounts processCounts();
// The module library just loaded (the loader's handle): where threads are
// told apart by where they began, a thread that began in its code is the
// module's, even after the library is unloaded.
void noteModuleLoaded(void* library);
std::string signalName(int signal);

// What the module wrote on standard output and standard error.
struct ModuleOutput
{
    std::string out;
    std::string err;
};

// From now on standard output and standard error go into pipes this process
// drains itself (where the platform can); what a call wrote is taken after it.
void captureStandardStreams();
ModuleOutput takeModuleOutput();
// The standard error the process had before the capture, for the trace
// (where the platform captures; otherwise standard error itself).
std::ostream& originalErrorStream();
} // namespace module_host::validate
