#pragma once

// What a foreign host knows of a TextFileGui: operation positions in the
// gmpi::IMpUserInterface2B table and the pin indices. Host-level tests and
// benchmarks call by these numbers, never through the module's headers.

#include <cstdint>

#include "TablePositions.h"

namespace testing_host
{
inline namespace text_file_gui_layout
{
// Positions in the table of gmpi::IMpUserInterface2B.
inline constexpr int queryInterfaceAt = positions::unknown::queryInterface;
inline constexpr int addRefAt = positions::unknown::addRef;
inline constexpr int releaseAt = positions::unknown::release;
inline constexpr int attachHostAt = positions::userInterface2::attachHost;
inline constexpr int receivePinValueAt = positions::userInterface2::receivePinValue;
inline constexpr int onPinUpdateAt = positions::userInterface2::onPinUpdate;

// The pins of TextFileGui.
inline constexpr int32_t textPin = 0;
inline constexpr int32_t fileNamePin = 1;
inline constexpr int32_t openButtonPin = 2;
inline constexpr int32_t saveButtonPin = 3;
inline constexpr int32_t saveDonePin = 4;
inline constexpr int32_t loadTriggerPin = 5;
} // namespace text_file_gui_layout
} // namespace testing_host
