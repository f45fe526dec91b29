// Must not compile: two answered interfaces paired with one identifier. The
// test expects the helper's message.

#include <mpsdk/interfaces/String.h>
#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

class IPosingAsString : public gmpi::IMpUnknown
{
};

template <>
struct gmpi::InterfaceIdentity<IPosingAsString> : gmpi::Identifier<gmpi::MP_IID_RETURNSTRING>
{
};

class Answers final
    : public gmpi_sdk::Uncounted<gmpi_sdk::Implements<gmpi_sdk::Directly<gmpi::IString, IPosingAsString>,
                                                      gmpi_sdk::Indirectly<gmpi::IMpUnknown>>>
{
};

Answers* declared = nullptr;
