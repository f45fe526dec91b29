#pragma once

// Kept for modules and hosts written against mpsdk 1.0: this header now
// lives in the interfaces or another framework folder.
#include <mpsdk/interfaces/HostCallGuard.h>
