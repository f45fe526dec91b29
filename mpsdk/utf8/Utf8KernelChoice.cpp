// The table of kernels and the choice among them: the widest kernel the
// processor runs, chosen once at first use (a function-local static, so
// concurrent first calls agree), unless a test has forced one.

#include <atomic>

#include <mpsdk/utf8/Utf8Kernel.h>

namespace gmpi_sdk::utf8_detail
{
namespace
{
struct KernelEntry
{
    const Utf8Kernel* kernel;
    bool (*supported)();
};

bool always()
{
    return true;
}

// Widest first.
const KernelEntry kernels[] = {
#if GMPI_UTF8_X86
    {&avx512Kernel, processorHasAvx512},
    {&avx2Kernel, processorHasAvx2},
    {&sse2Kernel, always},
#endif
#if GMPI_UTF8_NEON
    {&neonKernel, always},
#endif
    {&portableKernel, always},
};

const Utf8Kernel* widestSupported()
{
    for (const KernelEntry& entry : kernels)
        if (entry.supported())
            return entry.kernel;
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
    for (const KernelEntry& entry : kernels)
        if (entry.supported())
            names.emplace_back(entry.kernel->name);
    return names;
}

std::vector<std::string_view> builtKernels()
{
    std::vector<std::string_view> names;
    for (const KernelEntry& entry : kernels)
        names.emplace_back(entry.kernel->name);
    return names;
}

bool forceKernel(std::string_view name)
{
    if (name.empty())
    {
        forced.store(nullptr, std::memory_order_relaxed);
        return true;
    }
    for (const KernelEntry& entry : kernels)
        if (entry.kernel->name == name && entry.supported())
        {
            forced.store(entry.kernel, std::memory_order_relaxed);
            return true;
        }
    return false;
}
} // namespace gmpi_sdk::utf8_detail
