// Whole-file load and save through the built module, beside the floor each is
// held against, measured in one run.
//
// The module is loaded by path and driven through MP_GetFactory and the
// interface tables, as a host drives it; a minimal host keeps the address of
// what the module sends and copies nothing. None of the module's code is
// linked into this program.
//
//   load/<size>/module        a change of the load trigger: the module reads
//                             the named file and sends its text on pin 0
//   load/<size>/floor         read the file into a fresh buffer, convert it with
//                             the plain loop into a fresh buffer of two bytes per byte
//                             (every page of both is touched for the first time)
//   load/<size>/warm-floor    the same into two buffers reused from one run to
//                             the next, whose pages are all in place
//   save/<size>/module        the host hands over the text (pin 0 update: the
//                             module takes it as UTF-8), then presses and releases
//                             save; the dialog confirms at once and the file is written
//                             (to a new file, synced, renamed over the old one)
//   save/<size>/button-only   the save alone: press, release, write the UTF-8 the
//                             module already holds
//   save/<size>/floor         convert the text with the plain loop into a fresh
//                             buffer, write it to a new file, sync it, close it,
//                             rename it over the target, sync the folder: the
//                             least work that gives the module's guarantee
//   save/<size>/in-place-synced  for scale, not a target: convert, empty the old
//                             file, write, sync, close (a failure loses the text)
//   peak/load-first/64MiB     peak memory of a first load, in a fresh process
//   peak/save/64MiB           extra peak memory of a save, in a fresh process
//
//   load/64MiB-mixed/...      the same for 64 MiB of mixed text (lines of
//                             ASCII, Latin, CJK and emoji in turn)
//
// Files are ASCII text (and the one mixed file) made at the start in a
// temporary folder (the system's file cache holds them, for the module and
// the floor alike).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "MedianTable.h"
#include "PlainConversion.h"
#include "SampleText.h"
#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/Interfaces.h>
#include <mpsdk/host/ModuleLibrary.h>
#include "support/BuiltModule.h"
#include "support/TableCall.h"
#include "support/TextFileGuiLayout.h"

namespace
{
namespace fs = std::filesystem;
using testing_host::callAt;
using namespace testing_host::text_file_gui_layout;

constexpr size_t bigFile = 64u << 20;
constexpr size_t smallFile = 4096;

std::string modulePath;
fs::path folder;

// Loaded once, by path, as a host loads it; throws HostError when it cannot be.
mpsdk::host::ModuleLibrary& module()
{
    static mpsdk::host::ModuleLibrary loaded(modulePath);
    return loaded;
}

// One TextFileGui, created through the factory and attached to a host.
class ModuleObject
{
public:
    explicit ModuleObject(bench::BenchHost& host)
    {
        void* factoryObject = nullptr;
        if (module().entry()(&factoryObject) != gmpi::MpResultOk)
            throw std::runtime_error("MP_GetFactory failed");
        void* asked = nullptr;
        static_cast<gmpi::IMpUnknown*>(factoryObject)->queryInterface(gmpi::MP_IID_FACTORY2, &asked);
        void* created = nullptr;
        if (!asked || static_cast<gmpi::IMpFactory2*>(asked)->createInstance2(u"Orvik-Text File", 2, &created) !=
                          gmpi::MpResultOk)
            throw std::runtime_error("cannot create the module's object");
        auto* object = static_cast<gmpi::IMpUnknown*>(created);
        object->queryInterface(gmpi::MP_IID_GUI_PLUGIN2B, &ui);
        object->release();
        callAt<int32_t>(ui, attachHostAt, host.asUnknown());
    }
    ~ModuleObject() { callAt<int32_t>(ui, releaseAt); }
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;

    // A value arrives, then its update is announced, as a host sends them.
    void deliver(int32_t pin, const void* data, size_t size)
    {
        callAt<int32_t>(ui, receivePinValueAt, pin, int32_t{0}, static_cast<int32_t>(size), data);
        announce(pin);
    }
    void announce(int32_t pin) { callAt<int32_t>(ui, onPinUpdateAt, pin, int32_t{0}); }
    void deliverText(int32_t pin, const std::u16string& text) { deliver(pin, text.data(), text.size() * 2); }
    void deliverInt(int32_t pin, int32_t value) { deliver(pin, &value, 4); }
    void deliverBool(int32_t pin, bool value)
    {
        const unsigned char byte = value ? 1 : 0;
        deliver(pin, &byte, 1);
    }
    void setFileName(const fs::path& path) { deliverText(fileNamePin, path.u16string()); }
    void save()
    {
        deliverBool(saveButtonPin, true);
        deliverBool(saveButtonPin, false);
    }

private:
    void* ui = nullptr;
};

fs::path inputFile(size_t bytes, bench::TextKind kind = bench::TextKind::ascii)
{
    return folder / ("input-" + std::string(bench::nameOf(kind)) + "-" + std::to_string(bytes) + ".txt");
}

// The units of each input file's text, by kind and size.
std::map<std::pair<bench::TextKind, size_t>, size_t> inputUnits;

void makeInputFiles()
{
    for (const auto& [kind, bytes] : {std::pair{bench::TextKind::ascii, bigFile}, std::pair{bench::TextKind::ascii, smallFile},
                                      std::pair{bench::TextKind::mixed, bigFile}})
    {
        const std::string text = bench::utf8Sample(kind, bytes);
        std::ofstream(inputFile(bytes, kind), std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        std::vector<char16_t> units(text.size());
        inputUnits[{kind, bytes}] = bench::plainUtf8ToWide(text.data(), text.data() + text.size(), units.data());
    }
}

const std::u16string& wideText(size_t bytesAsUtf8)
{
    // ASCII: one unit per UTF-8 byte.
    static std::map<size_t, std::u16string> made;
    auto& text = made[bytesAsUtf8];
    if (text.empty())
        text = bench::wideSample(bench::TextKind::ascii, 2 * bytesAsUtf8);
    return text;
}

// ---------------------------------------------------------------------------
// The floors.
// ---------------------------------------------------------------------------

void floorLoad(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    struct stat status;
    fstat(fileno(file), &status);
    const size_t length = static_cast<size_t>(status.st_size);
    std::unique_ptr<char[]> bytes(new char[length]);
    const size_t got = std::fread(bytes.get(), 1, length, file);
    std::fclose(file);
    std::unique_ptr<char16_t[]> wide(new char16_t[got]);
    size_t units = bench::plainUtf8ToWide(bytes.get(), bytes.get() + got, wide.get());
    benchmark::DoNotOptimize(units);
    benchmark::DoNotOptimize(wide.get());
    benchmark::ClobberMemory();
}

// The same into buffers kept from one call to the next.
void floorLoadWarm(const std::string& path, std::vector<char>& bytes, std::vector<char16_t>& wide)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    struct stat status;
    fstat(fileno(file), &status);
    const size_t length = static_cast<size_t>(status.st_size);
    if (bytes.size() < length)
        bytes.resize(length);
    const size_t got = std::fread(bytes.data(), 1, length, file);
    std::fclose(file);
    if (wide.size() < got)
        wide.resize(got);
    size_t units = bench::plainUtf8ToWide(bytes.data(), bytes.data() + got, wide.data());
    benchmark::DoNotOptimize(units);
    benchmark::DoNotOptimize(wide.data());
    benchmark::ClobberMemory();
}

// The least any program pays for the guarantee the module gives: the bytes
// go to a new file in the folder, which is synced, renamed over the target,
// and the folder synced.
void floorSave(const std::u16string& text, const std::string& path)
{
    std::unique_ptr<char[]> bytes(new char[3 * text.size()]);
    const size_t length = bench::plainWideToUtf8(text.data(), text.data() + text.size(), bytes.get());
    const std::string temporary = path + ".floor-new";
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        throw std::runtime_error("cannot create " + temporary);
    if (write(descriptor, bytes.get(), length) != static_cast<ssize_t>(length) || fsync(descriptor) != 0 ||
        close(descriptor) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + temporary);
    const int folderDescriptor = open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folderDescriptor >= 0)
    {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
}

// For scale: what the module did before saves were atomic, with a sync
// added: the old file emptied, written over and synced. A failure part-way
// loses the old text, so the module is not held against it.
void floorSaveInPlace(const std::u16string& text, const std::string& path)
{
    std::unique_ptr<char[]> bytes(new char[3 * text.size()]);
    const size_t length = bench::plainWideToUtf8(text.data(), text.data() + text.size(), bytes.get());
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::fwrite(bytes.get(), 1, length, file);
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
}

// ---------------------------------------------------------------------------
// The benchmarks.
// ---------------------------------------------------------------------------

void loadModule(benchmark::State& state, size_t bytes, bench::TextKind kind)
{
    bench::BenchHost host;
    ModuleObject object(host);
    object.setFileName(inputFile(bytes, kind));
    int32_t trigger = 0;
    for (auto _ : state)
        object.deliverInt(loadTriggerPin, ++trigger);
    if (host.sent[textPin].size != static_cast<int32_t>(2 * inputUnits.at({kind, bytes})))
        state.SkipWithError("the module did not send the file's text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void loadFloor(benchmark::State& state, size_t bytes, bench::TextKind kind)
{
    const std::string path = inputFile(bytes, kind).string();
    for (auto _ : state)
        floorLoad(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void loadWarmFloor(benchmark::State& state, size_t bytes)
{
    const std::string path = inputFile(bytes).string();
    std::vector<char> buffer;
    std::vector<char16_t> wide;
    floorLoadWarm(path, buffer, wide); // every page in place before the timing
    for (auto _ : state)
        floorLoadWarm(path, buffer, wide);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void saveModule(benchmark::State& state, size_t bytes, bool handOverText)
{
    bench::BenchHost host;
    ModuleObject object(host);
    const fs::path out = folder / ("module-save-" + std::to_string(bytes) + ".txt");
    host.picker.chosenPath = out.string();
    object.setFileName(out);
    object.deliverText(textPin, wideText(bytes));
    for (auto _ : state)
    {
        if (handOverText)
            object.announce(textPin);
        object.save();
    }
    if (fs::file_size(out) != bytes)
        state.SkipWithError("the module did not write the text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void saveFloor(benchmark::State& state, size_t bytes, bool inPlace)
{
    const std::string path = (folder / ("floor-save-" + std::to_string(bytes) + ".txt")).string();
    const std::u16string& text = wideText(bytes);
    for (auto _ : state)
        (inPlace ? floorSaveInPlace : floorSave)(text, path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---------------------------------------------------------------------------
// Peak memory, each measurement in a fresh process of this program.
// ---------------------------------------------------------------------------

// VmRSS or VmHWM of this process in bytes.
int64_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The child's side: prepares, measures one operation, prints "extra peak".
int peakChild(const std::string& what)
{
    bench::BenchHost host;
    ModuleObject object(host);
    int64_t before = 0;
    if (what == "load")
    {
        object.setFileName(inputFile(bigFile));
        before = statusBytes("VmRSS");
        resetPeak();
        object.deliverInt(loadTriggerPin, 1);
        if (host.sent[textPin].size != static_cast<int32_t>(2 * bigFile))
            return 2;
    }
    else
    {
        const fs::path out = folder / "peak-save.txt";
        host.picker.chosenPath = out.string();
        object.setFileName(out);
        object.deliverText(textPin, wideText(bigFile));
        const bool handOverText = what == "save";
        before = statusBytes("VmRSS");
        resetPeak();
        if (handOverText)
            object.announce(textPin);
        object.save();
        if (fs::file_size(out) != bigFile)
            return 2;
    }
    const int64_t peak = statusBytes("VmHWM");
    std::printf("%lld %lld\n", static_cast<long long>(peak - before), static_cast<long long>(peak));
    return 0;
}

void peakMemory(benchmark::State& state, const char* what, double limitPerByte, double limitExtraMiB)
{
    int64_t extra = -1, peak = -1;
    for (auto _ : state)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            break;
        const pid_t child = fork();
        if (child == 0)
        {
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            const std::string mode = std::string("--peak-child=") + what;
            execl("/proc/self/exe", "whole_file_bench", mode.c_str(), ("--folder=" + folder.string()).c_str(),
                  ("--module=" + modulePath).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        char buffer[128] = {};
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        long long e = -1, p = -1;
        if (got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(buffer, "%lld %lld", &e, &p) == 2)
            extra = e, peak = p;
    }
    if (extra < 0)
    {
        state.SkipWithError("the measuring process failed");
        return;
    }
    const double mib = 1024.0 * 1024.0;
    state.counters["extra_MiB"] = static_cast<double>(extra) / mib;
    state.counters["peak_MiB"] = static_cast<double>(peak) / mib;
    state.counters["limit_MiB"] = limitPerByte * static_cast<double>(bigFile) / mib + limitExtraMiB;
    state.counters["per_file_byte"] = static_cast<double>(extra) / static_cast<double>(bigFile);
}

// ---------------------------------------------------------------------------

struct Size
{
    size_t bytes;
    const char* name;
};
const Size sizes[] = {{bigFile, "64MiB"}, {smallFile, "4KiB"}};

void registerAll()
{
    for (const Size& size : sizes)
    {
        const std::string at = std::string("/") + size.name;
        const auto unit = size.bytes == bigFile ? benchmark::kMillisecond : benchmark::kMicrosecond;
        benchmark::RegisterBenchmark(("load" + at + "/module").c_str(), loadModule, size.bytes, bench::TextKind::ascii)
            ->UseRealTime()
            ->Unit(unit);
        benchmark::RegisterBenchmark(("load" + at + "/floor").c_str(), loadFloor, size.bytes, bench::TextKind::ascii)
            ->UseRealTime()
            ->Unit(unit);
        benchmark::RegisterBenchmark(("load" + at + "/warm-floor").c_str(), loadWarmFloor, size.bytes)
            ->UseRealTime()
            ->Unit(unit);
        benchmark::RegisterBenchmark(("save" + at + "/module").c_str(), saveModule, size.bytes, true)->UseRealTime()->Unit(unit);
        benchmark::RegisterBenchmark(("save" + at + "/button-only").c_str(), saveModule, size.bytes, false)->UseRealTime()->Unit(unit);
        benchmark::RegisterBenchmark(("save" + at + "/floor").c_str(), saveFloor, size.bytes, false)->UseRealTime()->Unit(unit);
        benchmark::RegisterBenchmark(("save" + at + "/in-place-synced").c_str(), saveFloor, size.bytes, true)->UseRealTime()->Unit(unit);
    }
    // Mixed text (lines of ASCII, Latin, CJK and emoji), where the conversion
    // rather than the page faults can be the cost.
    benchmark::RegisterBenchmark("load/64MiB-mixed/module", loadModule, bigFile, bench::TextKind::mixed)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/64MiB-mixed/floor", loadFloor, bigFile, bench::TextKind::mixed)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("peak/load-first/64MiB", peakMemory, "load", 3.2, 16.0)->Iterations(1)->Repetitions(1);
    benchmark::RegisterBenchmark("peak/save/64MiB", peakMemory, "save", 1.2, 0.0)->Iterations(1)->Repetitions(1);
    benchmark::RegisterBenchmark("peak/save-button-only/64MiB", peakMemory, "save-button-only", 1.2, 0.0)
        ->Iterations(1)
        ->Repetitions(1);
}

void printTable(const bench::MedianReporter& reporter)
{
    std::printf("\nMedians from this run, module beside its floor\n");
    std::printf("%-24s %12s %12s %7s  %s\n", "operation", "module", "floor", "ratio", "target");
    // A limit of 0: the ratio is reported, held against nothing.
    const auto row = [&](const std::string& label, const std::string& moduleName, const std::string& floorName,
                         bool perOp, double limit = 1.2) {
        const auto* m = reporter.find(moduleName);
        const auto* f = reporter.find(floorName);
        if (!m || !f)
            return;
        const double scale = perOp ? 1e6 : 1e3;
        const char* unit = perOp ? "us" : "ms";
        const double ratio = m->secondsPerIteration / f->secondsPerIteration;
        std::printf("%-24s %9.2f %s %9.2f %s %7.2f", label.c_str(), m->secondsPerIteration * scale, unit,
                    f->secondsPerIteration * scale, unit, ratio);
        if (limit > 0)
            std::printf("  <= %.1f: %s\n", limit, ratio <= limit ? "met" : "MISSED");
        else
            std::printf("  (for scale)\n");
    };
    for (const Size& size : sizes)
    {
        const bool perOp = size.bytes != bigFile;
        const std::string at = std::string("/") + size.name;
        // A large load beats the fresh-page floor by half: its memory comes in large pages.
        row(std::string("load ") + size.name, "load" + at + "/module", "load" + at + "/floor", perOp,
            perOp ? 1.2 : 0.5);
        row(std::string("load ") + size.name + " (warm)", "load" + at + "/module", "load" + at + "/warm-floor", perOp,
            0);
        row(std::string("save ") + size.name, "save" + at + "/module", "save" + at + "/floor", perOp);
        row(std::string("save ") + size.name + " (button)", "save" + at + "/button-only", "save" + at + "/floor", perOp);
        row(std::string("save ") + size.name + " vs in-place", "save" + at + "/module", "save" + at + "/in-place-synced",
            perOp, 0);
    }
    row("load 64MiB mixed", "load/64MiB-mixed/module", "load/64MiB-mixed/floor", false, 0.5);
    for (const char* name : {"peak/load-first/64MiB", "peak/save/64MiB", "peak/save-button-only/64MiB"})
    {
        const auto* p = reporter.find(name);
        if (!p)
            continue;
        const double extra = p->counters.at("extra_MiB");
        const double limit = p->counters.at("limit_MiB");
        std::printf("%-28s extra %7.1f MiB (%.2f x file), process peak %7.1f MiB, limit %7.1f MiB: %s\n", name, extra,
                    p->counters.at("per_file_byte"), p->counters.at("peak_MiB"), limit, extra <= limit ? "met" : "MISSED");
    }
}

std::string optionValue(int argc, char** argv, const std::string& name)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        modulePath = optionValue(argc, argv, "module");
        if (modulePath.empty())
            modulePath = (fs::absolute(argv[0]).parent_path() / "textfile.so").string();
        const std::string child = optionValue(argc, argv, "peak-child");
        if (!child.empty())
        {
            folder = optionValue(argc, argv, "folder");
            return peakChild(child);
        }

        folder = fs::temp_directory_path() / ("textfile-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        makeInputFiles();
        module();
        registerAll();
        bench::MedianReporter reporter;
        // Strip our own option before the benchmark library reads the rest.
        std::vector<char*> args;
        for (int i = 0; i < argc; ++i)
            if (std::strncmp(argv[i], "--module=", 9) != 0)
                args.push_back(argv[i]);
        bench::runWithDefaults(static_cast<int>(args.size()), args.data(), reporter, "0.5");
        printTable(reporter);
        fs::remove_all(folder);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "whole_file_bench: %s\n", e.what());
        if (!folder.empty())
            fs::remove_all(folder);
        return 1;
    }
    return 0;
}
