#include <mpsdk/gui/MpString.h>

#include <mpsdk/factory/HostCallGuard.h>

namespace gmpi_sdk
{
int32_t MP_STDCALL MpString::setBytes(const void* data, int32_t size) noexcept
{
    // Copying can run out of memory; the host must never see that exception.
    return guardHostCall([&]() -> int32_t {
        if (size <= 0)
            content.clear();
        else if (data == nullptr)
            return gmpi::MpResultFail;
        else
            content.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL MpString::byteCount() noexcept
{
    // setBytes never stores more than a positive int32 of bytes.
    return static_cast<int32_t>(content.size());
}

const char* MP_STDCALL MpString::bytes() noexcept
{
    return content.c_str();
}
} // namespace gmpi_sdk
