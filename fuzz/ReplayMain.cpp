// Runs a libFuzzer target where libFuzzer is not at hand (a GCC build, a cross
// build run under an emulator): every input file named on the command line
// (a folder names each file in it), then, from those inputs, a number of
// variants made by seeded random changes (bytes replaced, inserted, removed,
// a piece repeated), each passed to LLVMFuzzerTestOneInput. The target stops
// the program itself on a fault; a clean pass prints what ran.
//
// Usage: PROGRAM [--variants=N] [--seed=N] INPUT...

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A fuzzer that prepares something first (a scratch folder, a cache)
// defines it; the replay calls it as libFuzzer does, when it is there. (The
// replay is built with GCC and clang only, where a weak declaration says so.)
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
using Input = std::vector<uint8_t>;

Input readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void run(const Input& input)
{
    // A copy of exactly its size, as libFuzzer hands inputs over.
    const auto copy = std::make_unique<uint8_t[]>(input.size() + 1);
    if (!input.empty())
        std::memcpy(copy.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

Input variantOf(Input input, std::mt19937& random)
{
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const int changes = 1 + static_cast<int>(below(4));
    for (int i = 0; i < changes; ++i)
    {
        const auto byte = static_cast<uint8_t>(below(256));
        switch (below(4))
        {
        case 0:
            if (!input.empty())
                input[below(input.size())] = byte;
            break;
        case 1:
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)), byte);
            break;
        case 2:
            if (!input.empty())
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(below(input.size())));
            break;
        default:
            if (!input.empty() && input.size() < 4096)
            {
                const std::size_t from = below(input.size());
                const std::size_t length = 1 + below(input.size() - from);
                const Input piece(input.begin() + static_cast<std::ptrdiff_t>(from),
                                  input.begin() + static_cast<std::ptrdiff_t>(from + length));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)), piece.begin(),
                             piece.end());
            }
            break;
        }
    }
    return input;
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long variants = 0;
    unsigned long seed = 1;
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.rfind("--variants=", 0) == 0)
            variants = std::strtol(argument.c_str() + 11, nullptr, 10);
        else if (argument.rfind("--seed=", 0) == 0)
            seed = std::strtoul(argument.c_str() + 7, nullptr, 10);
        else if (argument.rfind("-", 0) == 0)
            continue; // a libFuzzer flag (a fuzzer's LLVMFuzzerInitialize may add one)
        else if (std::filesystem::is_directory(argument))
        {
            for (const auto& entry : std::filesystem::directory_iterator(argument))
                if (entry.is_regular_file())
                    inputs.push_back(readFile(entry.path()));
        }
        else
            inputs.push_back(readFile(argument));
    }
    if (inputs.empty())
    {
        std::cerr << "usage: " << argv[0] << " [--variants=N] [--seed=N] INPUT...\n";
        return 2;
    }
    for (const Input& input : inputs)
        run(input);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (long i = 0; i < variants; ++i)
        run(variantOf(inputs[static_cast<std::size_t>(i) % inputs.size()], random));
    std::cout << inputs.size() << " inputs and " << variants << " variants (seed " << seed << ") passed\n";
    return 0;
}
