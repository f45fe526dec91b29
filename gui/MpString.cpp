#include "MpString.h"

#include "factory/HostCallGuard.h"
#include "factory/InterfaceQuery.h"

namespace gmpi_sdk
{
int32_t MP_STDCALL MpString::queryInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    using namespace gmpi;
    return answerQuery<Answers<MP_IID_RETURNSTRING, IString>, Answers<MP_IID_UNKNOWN, IString>>(this, iid,
                                                                                                  returnInterface);
}

int32_t MP_STDCALL MpString::setBytes(const void* data, int32_t size)
{
    // Copying can run out of memory; the host must never see that exception.
    return guardHostCall([&]() -> int32_t {
        if (size <= 0)
            content.clear();
        else
            content.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL MpString::byteCount()
{
    // setBytes never stores more than a positive int32 of bytes.
    return static_cast<int32_t>(content.size());
}

const char* MP_STDCALL MpString::bytes()
{
    return content.c_str();
}
} // namespace gmpi_sdk
