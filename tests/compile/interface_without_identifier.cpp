// Must not compile: a class answering an interface that was given no
// identifier. The test expects the helper's message.

#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>

class IWithoutIdentifier : public gmpi::IMpUnknown
{
};

class Answers final
    : public gmpi_sdk::Counted<gmpi_sdk::Implements<gmpi_sdk::Directly<IWithoutIdentifier>,
                                                    gmpi_sdk::Indirectly<gmpi::IMpUnknown>>>
{
};

Answers* made = new Answers();
