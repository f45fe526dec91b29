// Runs a libFuzzer target where libFuzzer is not at hand: a GCC build, a
// cross build run under an emulator (qemu) or under Wine (the mingw-w64
// build). It is no fuzzing engine: it sees no coverage and grows no corpus.
// It replays every input named on the command line (a folder names each
// file in it, in name order), then, for a count of variants or a time,
// makes variants of those inputs by random changes (bytes flipped, replaced,
// inserted or erased, a piece repeated, a piece of another input spliced
// in, a boundary value written over one to four bytes) and passes each to
// LLVMFuzzerTestOneInput.
//
// The random changes come from a seed, printed at the start: the same seed,
// inputs and count give the same variants again. (A run bounded by time
// stops after a number of variants the machine decides; the count it
// printed repeats it.)
//
// The target stops the program itself when a property fails (abort), and a
// fault (an access violation, a sanitizer's report, an exception let out)
// stops it as well; before it ends, the input it was given is written to an
// artifact file, crash-HASH (or timeout-HASH for an input that ran longer
// than the time allowed), whose name the program prints. A clean pass
// prints what ran.
//
// Usage: PROGRAM [--variants=N] [--time=SECONDS] [--seed=N] [--timeout=SECONDS]
//                [--artifact-prefix=PATH] INPUT...
//   --variants=N        at most N variants (with --time: whichever ends first)
//   --time=SECONDS      make variants for this long
//   --seed=N            the random changes' seed (default: one chosen now)
//   --timeout=SECONDS   the longest one input may run (default 60; 0: none)
//   --artifact-prefix=P where artifacts go: P followed by their name
//                       (default: the folder the program started in)
// Other arguments starting with '-' are taken for libFuzzer's and skipped.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A fuzzer that prepares something first (a scratch folder, a cache)
// defines it; the driver calls it as libFuzzer does, when it is there. (The
// driver is built with GCC and clang only, where a weak declaration says so.)
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
#if !defined(_WIN32)
// Under a sanitizer: called when it has reported a fault, before the
// program ends.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());
#endif

namespace
{
using Input = std::vector<uint8_t>;

Input readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --- The input being run, and its artifact ---------------------------------
//
// Set before each call and read by the handlers of a fault, which may run
// in the middle of anything: they only read these and write one file with
// the system's plain calls.

std::string artifactPrefix;
const uint8_t* currentData = nullptr;
const char* currentName = nullptr; // the file replayed; null for a variant
std::atomic<size_t> currentSize{0};
std::atomic<bool> running{false};
std::atomic_flag artifactWritten = ATOMIC_FLAG_INIT;

// FNV-1a: a name that differs for different inputs, made without allocating.
uint64_t hashOf(const uint8_t* data, size_t size)
{
    uint64_t hash = 0xCBF29CE484222325u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001B3u;
    return hash;
}

void writeOut(const char* text)
{
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
#else
    ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
#endif
}

// Writes the running input to PREFIX + KIND-HASH and says where, once.
void writeArtifact(const char* kind)
{
    if (!running.load() || artifactWritten.test_and_set())
        return;
    const size_t size = currentSize.load();
    char path[4096];
    const size_t prefixLength = std::min(artifactPrefix.size(), sizeof path - 64);
    std::memcpy(path, artifactPrefix.data(), prefixLength);
    char* at = path + prefixLength;
    for (const char* k = kind; *k != '\0'; ++k)
        *at++ = *k;
    *at++ = '-';
    const uint64_t hash = hashOf(currentData, size);
    for (int shift = 60; shift >= 0; shift -= 4)
        *at++ = "0123456789abcdef"[(hash >> shift) & 0xF];
    *at = '\0';
    bool saved = false;
#if defined(_WIN32)
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        DWORD written = 0;
        saved = size == 0 || (WriteFile(file, currentData, static_cast<DWORD>(size), &written, nullptr) &&
                              written == size);
        CloseHandle(file);
    }
#else
    const int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0)
    {
        saved = size == 0 || ::write(file, currentData, size) == static_cast<ssize_t>(size);
        ::close(file);
    }
#endif
    writeOut(saved ? "fuzz driver: the input that failed is in the artifact file " : "fuzz driver: could not write ");
    writeOut(path);
    if (currentName != nullptr)
    {
        writeOut(" (a copy of ");
        writeOut(currentName);
        writeOut(")");
    }
    writeOut("\n");
}

void onFault(int signalNumber)
{
    writeArtifact("crash");
    // The system's own end of the signal: the exit status tells what it was.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

#if defined(_WIN32)
LONG WINAPI onException(EXCEPTION_POINTERS*)
{
    writeArtifact("crash");
    return EXCEPTION_CONTINUE_SEARCH;
}
#else
void onSanitizerReport()
{
    writeArtifact("crash");
}
#endif

void catchFaults()
{
    for (int signalNumber : {SIGABRT, SIGSEGV, SIGFPE, SIGILL})
        std::signal(signalNumber, &onFault);
#if defined(_WIN32)
    SetUnhandledExceptionFilter(&onException);
#else
    std::signal(SIGBUS, &onFault);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&onSanitizerReport);
#endif
}

// --- A watch on each input's time ------------------------------------------

class Watchdog
{
public:
    explicit Watchdog(int seconds) : limit(seconds)
    {
        if (limit > 0)
            watcher = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (watcher.joinable())
            watcher.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void started()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        since = std::chrono::steady_clock::now();
        changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping)
        {
            const uint64_t watched = generation;
            const auto deadline = since + std::chrono::seconds(limit);
            if (changed.wait_until(lock, deadline, [&] { return stopping || generation != watched; }))
                continue;
            if (running.load())
            {
                writeOut("fuzz driver: an input ran longer than the time allowed (--timeout)\n");
                writeArtifact("timeout");
                std::_Exit(70);
            }
            since = std::chrono::steady_clock::now();
        }
    }

    int limit;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    uint64_t generation = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    std::thread watcher;
};

// --- Running and changing inputs -------------------------------------------

void run(const Input& input, Watchdog& watchdog)
{
    // A copy of exactly its size, as libFuzzer hands inputs over.
    const auto copy = std::make_unique<uint8_t[]>(input.size() + 1);
    if (!input.empty())
        std::memcpy(copy.get(), input.data(), input.size());
    currentData = copy.get();
    currentSize = input.size();
    watchdog.started();
    running = true;
    LLVMFuzzerTestOneInput(copy.get(), input.size());
    running = false;
}

class Mutator
{
public:
    Mutator(const std::vector<Input>& inputs, uint64_t seed)
        : inputs(inputs), random(static_cast<std::mt19937_64::result_type>(seed))
    {
    }

    // One of the inputs with one to four random changes.
    Input next()
    {
        Input input = inputs[below(inputs.size())];
        const int changes = 1 + static_cast<int>(below(4));
        for (int i = 0; i < changes; ++i)
            change(input);
        return input;
    }

private:
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    std::ptrdiff_t at(std::size_t n) { return static_cast<std::ptrdiff_t>(below(n)); }

    void change(Input& input)
    {
        // Nothing grows past the longest input libFuzzer is given here.
        constexpr std::size_t longest = 4096;
        const auto byte = static_cast<uint8_t>(below(256));
        switch (below(7))
        {
        case 0: // a bit flipped
            if (!input.empty())
                input[below(input.size())] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 1: // a byte replaced
            if (!input.empty())
                input[below(input.size())] = byte;
            break;
        case 2: // a byte inserted
            if (input.size() < longest)
                input.insert(input.begin() + at(input.size() + 1), byte);
            break;
        case 3: // a piece erased
            if (!input.empty())
            {
                const std::size_t from = below(input.size());
                const std::size_t length = 1 + below(std::min<std::size_t>(8, input.size() - from));
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(from),
                            input.begin() + static_cast<std::ptrdiff_t>(from + length));
            }
            break;
        case 4: // a piece of itself repeated elsewhere
            if (!input.empty() && input.size() < longest)
            {
                const Input copy = input;
                splice(input, copy);
            }
            break;
        case 5: // a piece of another input spliced in
            if (input.size() < longest)
                splice(input, inputs[below(inputs.size())]);
            break;
        default: // a boundary value over one, two or four bytes
            if (!input.empty())
                boundary(input);
            break;
        }
    }

    void splice(Input& input, const Input& from)
    {
        if (from.empty())
            return;
        const std::size_t start = below(from.size());
        const std::size_t length = 1 + below(std::min<std::size_t>(64, from.size() - start));
        input.insert(input.begin() + at(input.size() + 1), from.begin() + static_cast<std::ptrdiff_t>(start),
                     from.begin() + static_cast<std::ptrdiff_t>(start + length));
    }

    void boundary(Input& input)
    {
        static constexpr uint32_t values[] = {0u,          1u,          0x7Fu,       0x80u,      0xFFu,
                                              0x7FFFu,     0x8000u,     0xFFFFu,     0x7FFFFFFFu, 0x80000000u,
                                              0xFFFFFFFFu, 0xFFFFFFFEu, 0x00010000u, 64u,        100u};
        const uint32_t value = values[below(std::size(values))];
        const std::size_t width = std::size_t{1} << below(3); // 1, 2 or 4 bytes
        const std::size_t start = below(input.size());
        for (std::size_t i = 0; i < width && start + i < input.size(); ++i)
            input[start + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    const std::vector<Input>& inputs;
    std::mt19937_64 random;
};

uint64_t freshSeed()
{
    std::random_device device;
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ((static_cast<uint64_t>(device()) << 32) ^ device() ^ now) % 1000000000000u;
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long long variants = -1;
    double seconds = -1;
    long timeout = 60;
    uint64_t seed = 0;
    bool seedGiven = false;
    bool prefixGiven = false;
    std::vector<Input> inputs;
    std::vector<std::string> names;
    auto valueOf = [](const std::string& argument) { return argument.substr(argument.find('=') + 1); };
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.rfind("--variants=", 0) == 0)
            variants = std::strtoll(valueOf(argument).c_str(), nullptr, 10);
        else if (argument.rfind("--time=", 0) == 0)
            seconds = std::strtod(valueOf(argument).c_str(), nullptr);
        else if (argument.rfind("--seed=", 0) == 0)
            seed = std::strtoull(valueOf(argument).c_str(), nullptr, 10), seedGiven = true;
        else if (argument.rfind("--timeout=", 0) == 0)
            timeout = std::strtol(valueOf(argument).c_str(), nullptr, 10);
        else if (argument.rfind("--artifact-prefix=", 0) == 0)
            artifactPrefix = valueOf(argument), prefixGiven = true;
        else if (argument.rfind("-", 0) == 0)
            continue; // a libFuzzer flag (a fuzzer's LLVMFuzzerInitialize may add one)
        else if (std::filesystem::is_directory(argument))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
                inputs.push_back(readFile(file)), names.push_back(file.string());
        }
        else if (std::filesystem::is_regular_file(argument))
            inputs.push_back(readFile(argument)), names.push_back(argument);
        else
        {
            std::cerr << argv[0] << ": no such input: " << argument << "\n";
            return 2;
        }
    }
    if (inputs.empty())
    {
        std::cerr << "usage: " << argv[0]
                  << " [--variants=N] [--time=SECONDS] [--seed=N] [--timeout=SECONDS] [--artifact-prefix=PATH]"
                     " INPUT...\n";
        return 2;
    }
    if (!seedGiven)
        seed = freshSeed();
    // Absolute: a fuzzer may change its current folder while an input runs.
    if (!prefixGiven)
        artifactPrefix = (std::filesystem::current_path() / "").string();
    else if (std::filesystem::path(artifactPrefix).is_relative())
        artifactPrefix = (std::filesystem::current_path() / artifactPrefix).string();
    std::cout << "fuzz driver (no coverage guidance): " << inputs.size() << " inputs, seed " << seed
              << " (--seed=" << seed << " repeats the variants)" << std::endl;

    catchFaults();
    Watchdog watchdog(static_cast<int>(timeout));
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        // The file's name as well: a seed that fails is known by its name.
        currentName = names[i].c_str();
        run(inputs[i], watchdog);
    }
    currentName = nullptr;

    long long made = 0;
    if (variants != 0 && (variants > 0 || seconds > 0))
    {
        Mutator mutator(inputs, seed);
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        while ((variants < 0 || made < variants) && (seconds <= 0 || elapsed() < seconds))
        {
            run(mutator.next(), watchdog);
            ++made;
        }
    }
    std::cout << inputs.size() << " inputs and " << made << " variants (seed " << seed << ") passed\n";
    std::cout << "stat::number_of_executed_units: " << inputs.size() + static_cast<std::size_t>(made) << "\n";
    return 0;
}
