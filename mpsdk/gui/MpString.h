#pragma once

// The string object the module lends to the host for one call, so the host can
// hand back text (a chosen file name, a resolved path):
//
//   gmpi_sdk::MpString chosen;
//   picker->getChosenPath(&chosen);
//   std::string path = chosen.str();
//
// It holds a byte string (UTF-8 by convention, never checked) that may contain
// zero bytes and is always zero-terminated behind its last byte. It counts no
// references: it lives as a local of the operation that lends it, and the host
// may use it only during that call.

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/String.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

namespace gmpi_sdk
{
// Answers gmpi::IString and gmpi::IMpUnknown with its one table.
class MpString final : public Uncounted<Implements<Directly<gmpi::IString>, Indirectly<gmpi::IMpUnknown>>>
{
public:
    // A size of 1 or more copies exactly that many bytes; 0 or less empties the
    // content without reading data.
    int32_t MP_STDCALL setBytes(const void* data, int32_t size) noexcept override;
    int32_t MP_STDCALL byteCount() noexcept override;
    const char* MP_STDCALL bytes() noexcept override;

    // A copy of the content, zero bytes included.
    std::string str() const { return content; }

private:
    std::string content;
};
} // namespace gmpi_sdk
