// The table of kernels, the one list of them, and the choice among them: the
// widest kernel the processor runs, chosen once at first use (a
// function-local static, so concurrent first calls agree), unless a test has
// forced one. Each kernel is defined in its own file, Utf8Kernel<Name>.cpp.

#include <atomic>

#include <mpsdk/utf8/Utf8Kernel.h>

namespace gmpi_sdk::utf8_detail
{
#if GMPI_UTF8_X86_64
extern const Utf8Kernel avx512Kernel;
extern const Utf8Kernel avx2Kernel;
#endif
#if GMPI_UTF8_X86
extern const Utf8Kernel sse2Kernel;
#endif
#if GMPI_UTF8_NEON
extern const Utf8Kernel neonKernel;
#endif
extern const Utf8Kernel portableKernel;

namespace
{
// Widest first.
const Utf8Kernel* const kernels[] = {
#if GMPI_UTF8_X86_64
    &avx512Kernel,
    &avx2Kernel,
#endif
#if GMPI_UTF8_X86
    &sse2Kernel,
#endif
#if GMPI_UTF8_NEON
    &neonKernel,
#endif
    &portableKernel,
};

bool supported(const Utf8Kernel& kernel)
{
    return processorHas(kernel.needs);
}

const Utf8Kernel* widestSupported()
{
    for (const Utf8Kernel* kernel : kernels)
        if (supported(*kernel))
            return kernel;
    return &portableKernel;
}

std::atomic<const Utf8Kernel*> forced{nullptr};
} // namespace

const Utf8Kernel& activeKernel() noexcept
{
    if (const Utf8Kernel* kernel = forced.load(std::memory_order_relaxed))
        return *kernel;
    static const Utf8Kernel* const chosen = widestSupported();
    return *chosen;
}

std::vector<std::string_view> supportedKernels()
{
    std::vector<std::string_view> names;
    for (const Utf8Kernel* kernel : kernels)
        if (supported(*kernel))
            names.emplace_back(kernel->name);
    return names;
}

std::vector<std::string_view> builtKernels()
{
    std::vector<std::string_view> names;
    for (const Utf8Kernel* kernel : kernels)
        names.emplace_back(kernel->name);
    return names;
}

bool forceKernel(std::string_view name)
{
    if (name.empty())
    {
        forced.store(nullptr, std::memory_order_relaxed);
        return true;
    }
    for (const Utf8Kernel* kernel : kernels)
        if (kernel->name == name && supported(*kernel))
        {
            forced.store(kernel, std::memory_order_relaxed);
            return true;
        }
    return false;
}
} // namespace gmpi_sdk::utf8_detail
