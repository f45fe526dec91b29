#pragma once

// module-host is written on the host kit: its names are used here as if they
// were module-host's own.

namespace mpsdk::host
{
}

namespace module_host
{
using namespace mpsdk::host;
}
