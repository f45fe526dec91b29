// Throughput of the UTF-8 conversions, in GB/s of input bytes, beside memcpy
// of the same bytes and beside a plain one-byte-at-a-time loop kept here as
// the reference, all in one program so every ratio comes from one run.
//
//   <direction>/<text>/<size>/fast    the library's conversion into a warm buffer
//   <direction>/<text>/<size>/plain   the plain loop into a warm buffer
//   <direction>/<text>/<size>/alloc   the library's allocating form (a new string each time)
//   memcpy/<size>                     the input bytes copied into a warm buffer
//
// At the end a table gives the medians side by side with their ratios and the
// targets: at 1 MiB and 64 MiB a share of memcpy for each kind of text
// (UTF-8 to wide: ASCII 0.6, Latin 0.15, CJK 0.15, emoji 0.10; wide to UTF-8:
// ASCII 1.0, Latin 0.35, CJK 0.20, emoji 0.12), at 4 KiB at least the plain
// loop's speed.
//
// The kernel can be chosen with --kernel=NAME (a name utf8_kernel_bench lists;
// default: the widest the processor has); utf8_kernel_bench runs every kernel.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MedianTable.h"
#include "PlainConversion.h"
#include "SampleText.h"
#include <mpsdk/utf8/Utf8Conversion.h>
#include <mpsdk/utf8/Utf8Kernel.h>

namespace
{
using bench::plainUtf8ToWide;
using bench::plainWideToUtf8;
using bench::TextKind;

// ---------------------------------------------------------------------------
// Inputs and warm output buffers, made once and kept for the whole run.
// ---------------------------------------------------------------------------

const std::string& utf8Input(TextKind kind, size_t bytes)
{
    static std::map<std::pair<TextKind, size_t>, std::string> made;
    auto& text = made[{kind, bytes}];
    if (text.empty())
        text = bench::utf8Sample(kind, bytes);
    return text;
}

const std::u16string& wideInput(TextKind kind, size_t bytes)
{
    static std::map<std::pair<TextKind, size_t>, std::u16string> made;
    auto& text = made[{kind, bytes}];
    if (text.empty())
        text = bench::wideSample(kind, bytes);
    return text;
}

// A buffer of at least `bytes` bytes whose pages have all been written.
template <class T>
T* warmBuffer(size_t bytes)
{
    static std::vector<unsigned char> buffer;
    if (buffer.size() < bytes + 64)
    {
        buffer.assign(bytes + 64, 0);
        std::memset(buffer.data(), 1, buffer.size());
    }
    return reinterpret_cast<T*>(buffer.data());
}

// ---------------------------------------------------------------------------
// The benchmarks.
// ---------------------------------------------------------------------------

void utf8ToWideFast(benchmark::State& state, TextKind kind, size_t bytes)
{
    const std::string& in = utf8Input(kind, bytes);
    char16_t* out = warmBuffer<char16_t>(2 * in.size());
    for (auto _ : state)
    {
        size_t n = gmpi_sdk::utf8ToWideInto(in.data(), in.data() + in.size(), out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void utf8ToWidePlain(benchmark::State& state, TextKind kind, size_t bytes)
{
    const std::string& in = utf8Input(kind, bytes);
    char16_t* out = warmBuffer<char16_t>(2 * in.size());
    for (auto _ : state)
    {
        size_t n = plainUtf8ToWide(in.data(), in.data() + in.size(), out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void utf8ToWideAlloc(benchmark::State& state, TextKind kind, size_t bytes)
{
    const std::string& in = utf8Input(kind, bytes);
    for (auto _ : state)
    {
        std::u16string out = gmpi_sdk::utf8ToWide(in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void wideToUtf8Fast(benchmark::State& state, TextKind kind, size_t bytes)
{
    const std::u16string& in = wideInput(kind, bytes);
    char* out = warmBuffer<char>(3 * in.size());
    for (auto _ : state)
    {
        size_t n = gmpi_sdk::wideToUtf8Into(in.data(), in.data() + in.size(), out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}

void wideToUtf8Plain(benchmark::State& state, TextKind kind, size_t bytes)
{
    const std::u16string& in = wideInput(kind, bytes);
    char* out = warmBuffer<char>(3 * in.size());
    for (auto _ : state)
    {
        size_t n = plainWideToUtf8(in.data(), in.data() + in.size(), out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}

void wideToUtf8Alloc(benchmark::State& state, TextKind kind, size_t bytes)
{
    const std::u16string& in = wideInput(kind, bytes);
    for (auto _ : state)
    {
        std::string out = gmpi_sdk::wideToUtf8(in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}

void copyBytes(benchmark::State& state, size_t bytes)
{
    const std::string& in = utf8Input(TextKind::ascii, bytes);
    char* out = warmBuffer<char>(in.size());
    for (auto _ : state)
    {
        std::memcpy(out, in.data(), in.size());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

struct Size
{
    size_t bytes;
    const char* name;
};
const Size sizes[] = {{4096, "4KiB"}, {1u << 20, "1MiB"}, {64u << 20, "64MiB"}};
const TextKind kinds[] = {TextKind::ascii, TextKind::latin, TextKind::cjk, TextKind::emoji};
const char* const directions[] = {"utf8ToWide", "wideToUtf8"};

std::string nameOf(const char* direction, TextKind kind, const Size& size, const char* variant)
{
    return std::string(direction) + "/" + bench::nameOf(kind) + "/" + size.name + "/" + variant;
}

void registerAll()
{
    // Grouped by size, memcpy first, so each group's figures are taken close
    // together in time.
    for (const Size& size : sizes)
    {
        benchmark::RegisterBenchmark(("memcpy/" + std::string(size.name)).c_str(), copyBytes, size.bytes)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        for (TextKind kind : kinds)
        {
            const auto add = [&](const char* direction, const char* variant, auto function) {
                benchmark::RegisterBenchmark(nameOf(direction, kind, size, variant).c_str(), function, kind, size.bytes)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            };
            add("utf8ToWide", "fast", utf8ToWideFast);
            add("utf8ToWide", "plain", utf8ToWidePlain);
            add("utf8ToWide", "alloc", utf8ToWideAlloc);
            add("wideToUtf8", "fast", wideToUtf8Fast);
            add("wideToUtf8", "plain", wideToUtf8Plain);
            add("wideToUtf8", "alloc", wideToUtf8Alloc);
        }
    }
}

// The share of memcpy's speed each conversion is held to at 1 MiB and 64 MiB.
double shareOfMemcpy(const std::string& direction, TextKind kind)
{
    const bool toWide = direction == "utf8ToWide";
    switch (kind)
    {
    case TextKind::ascii:
        return toWide ? 0.6 : 1.0;
    case TextKind::latin:
        return toWide ? 0.15 : 0.35;
    case TextKind::cjk:
        return toWide ? 0.15 : 0.20;
    case TextKind::emoji:
    case TextKind::mixed:
        return toWide ? 0.10 : 0.12;
    }
    return 1.0;
}

void printTable(const bench::MedianReporter& reporter)
{
    std::printf("\nMedians in GB/s of input bytes, and ratios from this run\n");
    std::printf("%-11s %-6s %-6s %8s %8s %8s %9s %9s %8s  %s\n", "direction", "text", "size", "fast", "plain",
                "memcpy", "fast/cpy", "fast/plain", "alloc", "target");
    int missed = 0;
    for (const char* direction : directions)
        for (TextKind kind : kinds)
            for (const Size& size : sizes)
            {
                const auto* fast = reporter.find(nameOf(direction, kind, size, "fast"));
                const auto* plain = reporter.find(nameOf(direction, kind, size, "plain"));
                const auto* alloc = reporter.find(nameOf(direction, kind, size, "alloc"));
                const auto* copy = reporter.find("memcpy/" + std::string(size.name));
                if (!fast || !plain || !copy)
                    continue;
                const double toMemcpy = fast->bytesPerSecond / copy->bytesPerSecond;
                const double toPlain = fast->bytesPerSecond / plain->bytesPerSecond;
                std::string target;
                bool met;
                if (size.bytes == 4096)
                {
                    target = "fast >= plain", met = toPlain >= 1.0;
                }
                else
                {
                    const double share = shareOfMemcpy(direction, kind);
                    char text[40];
                    std::snprintf(text, sizeof text, "fast >= %.2f memcpy", share);
                    target = text, met = toMemcpy >= share;
                }
                missed += met ? 0 : 1;
                std::printf("%-11s %-6s %-6s %8.2f %8.2f %8.2f %9.2f %9.2f %8.2f  %s: %s\n", direction,
                            bench::nameOf(kind), size.name, fast->bytesPerSecond / 1e9, plain->bytesPerSecond / 1e9,
                            copy->bytesPerSecond / 1e9, toMemcpy, toPlain,
                            alloc ? alloc->bytesPerSecond / 1e9 : 0.0, target.c_str(), met ? "met" : "MISSED");
            }
    std::printf("%s\n", missed == 0 ? "every target met" : (std::to_string(missed) + " target(s) missed").c_str());
}
} // namespace

int main(int argc, char** argv)
{
    // Our own option, taken out before the benchmark library reads the rest.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--kernel=", 9) == 0)
        {
            if (!gmpi_sdk::utf8_detail::forceKernel(argv[i] + 9))
            {
                std::fprintf(stderr, "no kernel %s on this processor\n", argv[i] + 9);
                return 1;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    std::printf("kernel: %s\n", gmpi_sdk::utf8_detail::activeKernel().name);
    registerAll();
    bench::MedianReporter reporter;
    bench::runWithDefaults(static_cast<int>(args.size()), args.data(), reporter, "0.1");
    printTable(reporter);
    return 0;
}
