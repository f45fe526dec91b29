#pragma once

// The kernels behind the UTF-8 conversions: one per instruction set, each in
// a file of its own (Utf8Kernel<Name>.cpp), all applying the rules of
// Utf8Rules.h and giving the same result for every input, failure included.
// The table in Utf8KernelChoice.cpp is the one list of them; one is chosen at
// first use, the widest the processor runs.
//
// Internal to the framework: modules use the conversions of Utf8Conversion.h.

#include <cstddef>
#include <string_view>
#include <vector>

#include <mpsdk/utf8/Utf8Target.h>

namespace gmpi_sdk::utf8_detail
{
using Byte = unsigned char;

struct Utf8Kernel
{
    const char* name;
    // The instruction sets beyond the baseline it runs on: its own target
    // list, through instructionSetsOf. It is chosen only where processorHas
    // them all.
    InstructionSets needs;
    // The units of the UTF-8 in [in, stop), written to out, which has room for
    // (stop - in) units; bad UTF-8 raises std::range_error("bad conversion").
    std::size_t (*decode)(const Byte* in, const Byte* stop, char16_t* out);
    // The bytes of the units in [in, stop), written to out, which has room for
    // 3 * (stop - in) bytes.
    std::size_t (*encode)(const char16_t* in, const char16_t* stop, Byte* out);
    // The number of units valid UTF-8 in [in, stop) decodes to (for bad
    // input only an estimate: the decoding finds the fault).
    std::size_t (*unitCount)(const Byte* in, const Byte* stop);
    // The number of bytes the units in [in, stop) encode to.
    std::size_t (*byteCount)(const char16_t* in, const char16_t* stop);
};

// The kernel the conversions use: the one forced, else the widest the
// processor runs, chosen once at first use.
const Utf8Kernel& activeKernel() noexcept;

// For tests and the fuzzer. The names of the kernels this processor runs,
// the portable one always among them, widest first.
std::vector<std::string_view> supportedKernels();
// The names of every kernel this build carries, widest first, the ones this
// processor cannot run included.
std::vector<std::string_view> builtKernels();

// Makes the named kernel the one used from now on, or returns to the
// automatic choice for the empty name; answers false (and changes nothing)
// for a kernel this build or processor does not have. Not for use while
// another thread converts.
bool forceKernel(std::string_view name);
} // namespace gmpi_sdk::utf8_detail
