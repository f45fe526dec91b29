#pragma once

// Deprecated: mpsdk 1.0 declared the framework's file and memory seam in a
// namespace platform outside any other. It is gmpi_sdk::platform now; this
// alias keeps code written against 1.0 compiling. A build that links
// mpsdk::compat gets it wherever it includes a header of the seam; write
// gmpi_sdk::platform in new code.

namespace gmpi_sdk::platform
{
}

namespace platform = gmpi_sdk::platform;
