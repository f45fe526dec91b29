// Every UTF-8 conversion kernel this processor runs, by name, on every kind of
// text and on a real-world sample, both directions, in one program: a change
// that slows one kernel shows beside the others.
//
//   utf8ToWide/<kernel>/<text>    UTF-8 into a warm buffer of units
//   wideToUtf8/<kernel>/<text>    units into a warm buffer of bytes
//
// Texts: ascii, latin, cjk, emoji, mixed (bench/SampleText.h) and sample, the
// example text examples/hello.txt (European and CJK letters, punctuation,
// symbols) repeated. Each is --mib=N MiB of UTF-8 (default 1; 64 leaves the
// caches as whole files do). GB/s of input bytes; at the end a table of the
// medians, one row per kernel and text. The kernels this build carries but
// the processor cannot run are named, not measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "MedianTable.h"
#include "SampleText.h"
#include <mpsdk/utf8/Utf8Conversion.h>
#include <mpsdk/utf8/Utf8Kernel.h>

namespace
{
namespace utf8 = gmpi_sdk::utf8_detail;

struct Text
{
    std::string name;
    std::string bytes;
    std::u16string units;
};

// The example text repeated up to `bytes` bytes, ending on a whole character.
std::string repeatedSample(size_t bytes)
{
    std::ifstream file(MPSDK_SAMPLE_TEXT, std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (sample.empty())
        throw std::runtime_error("cannot read the sample text " MPSDK_SAMPLE_TEXT);
    std::string text;
    text.reserve(bytes + sample.size());
    while (text.size() < bytes)
        text += sample;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::vector<Text> makeTexts(size_t bytes)
{
    std::vector<Text> texts;
    for (bench::TextKind kind : {bench::TextKind::ascii, bench::TextKind::latin, bench::TextKind::cjk,
                                 bench::TextKind::emoji, bench::TextKind::mixed})
        texts.push_back({bench::nameOf(kind), bench::utf8Sample(kind, bytes), {}});
    texts.push_back({"sample", repeatedSample(bytes), {}});
    // The units of each, by the portable kernel, whatever the others do.
    utf8::forceKernel("portable");
    for (Text& text : texts)
        text.units = gmpi_sdk::utf8ToWide(text.bytes);
    utf8::forceKernel({});
    return texts;
}

// A buffer of at least `bytes` bytes whose pages have all been written.
template <class T>
T* warmBuffer(size_t bytes)
{
    static std::vector<unsigned char> buffer;
    if (buffer.size() < bytes + 64)
        buffer.assign(bytes + 64, 1);
    return reinterpret_cast<T*>(buffer.data());
}

// Forces the kernel for one benchmark, and returns to the automatic choice after.
class KernelForced
{
public:
    explicit KernelForced(std::string_view name) : ok(utf8::forceKernel(name)) {}
    ~KernelForced() { utf8::forceKernel({}); }
    KernelForced(const KernelForced&) = delete;
    KernelForced& operator=(const KernelForced&) = delete;
    const bool ok;
};

void toWide(benchmark::State& state, std::string_view kernel, const Text* text)
{
    const KernelForced forced(kernel);
    if (!forced.ok)
    {
        state.SkipWithError("the kernel cannot be forced");
        return;
    }
    char16_t* out = warmBuffer<char16_t>(2 * text->bytes.size());
    const char* in = text->bytes.data();
    for (auto _ : state)
    {
        size_t n = gmpi_sdk::utf8ToWideInto(in, in + text->bytes.size(), out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out, text->units.data(), 2 * text->units.size()) != 0)
        state.SkipWithError("the units differ from the portable kernel's");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->bytes.size()));
}

void toUtf8(benchmark::State& state, std::string_view kernel, const Text* text)
{
    const KernelForced forced(kernel);
    if (!forced.ok)
    {
        state.SkipWithError("the kernel cannot be forced");
        return;
    }
    char* out = warmBuffer<char>(3 * text->units.size());
    const char16_t* in = text->units.data();
    for (auto _ : state)
    {
        size_t n = gmpi_sdk::wideToUtf8Into(in, in + text->units.size(), out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out, text->bytes.data(), text->bytes.size()) != 0)
        state.SkipWithError("the bytes differ from the text's");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->units.size() * 2));
}

std::string nameOf(const char* direction, std::string_view kernel, const Text& text)
{
    return std::string(direction) + "/" + std::string(kernel) + "/" + text.name;
}

void printTable(const bench::MedianReporter& reporter, const std::vector<std::string_view>& kernels,
                const std::vector<Text>& texts)
{
    std::printf("\nMedians in GB/s of input bytes, %zu bytes of UTF-8 a text\n", texts.front().bytes.size());
    std::printf("%-9s %-7s %10s %10s\n", "kernel", "text", "utf8ToWide", "wideToUtf8");
    for (std::string_view kernel : kernels)
        for (const Text& text : texts)
        {
            const auto* wide = reporter.find(nameOf("utf8ToWide", kernel, text));
            const auto* narrow = reporter.find(nameOf("wideToUtf8", kernel, text));
            std::printf("%-9.*s %-7s %10.2f %10.2f\n", static_cast<int>(kernel.size()), kernel.data(), text.name.c_str(),
                        wide ? wide->bytesPerSecond / 1e9 : 0.0, narrow ? narrow->bytesPerSecond / 1e9 : 0.0);
        }
}
} // namespace

int main(int argc, char** argv)
{
    // Our own option, taken out before the benchmark library reads the rest.
    size_t mib = 1;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--mib=", 6) == 0)
        {
            mib = std::strtoul(argv[i] + 6, nullptr, 10);
            if (mib == 0)
            {
                std::fprintf(stderr, "--mib takes a number of MiB from 1 up\n");
                return 1;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    const std::vector<std::string_view> kernels = utf8::supportedKernels();
    for (std::string_view built : utf8::builtKernels())
        if (std::find(kernels.begin(), kernels.end(), built) == kernels.end())
            std::printf("not measured: the %.*s kernel (this processor lacks its instruction sets)\n",
                        static_cast<int>(built.size()), built.data());
    const std::vector<Text> texts = makeTexts(mib << 20);
    for (std::string_view kernel : kernels)
        for (const Text& text : texts)
        {
            benchmark::RegisterBenchmark(nameOf("utf8ToWide", kernel, text).c_str(), toWide, kernel, &text)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(nameOf("wideToUtf8", kernel, text).c_str(), toUtf8, kernel, &text)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    bench::MedianReporter reporter;
    bench::runWithDefaults(static_cast<int>(args.size()), args.data(), reporter, "0.1");
    printTable(reporter, kernels, texts);
    return 0;
}
