#pragma once

// Deprecated: mpsdk 1.0 declared the framework's file and memory seam in a
// namespace platform outside any other. It is gmpi_sdk::platform now; this
// alias keeps code written against 1.0 compiling. The seam's headers include
// this one where they find it (a build that links mpsdk::compat, an
// installed package); write gmpi_sdk::platform in new code.

namespace gmpi_sdk::platform
{
}

namespace platform = gmpi_sdk::platform;
