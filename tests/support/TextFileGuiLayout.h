#pragma once

// What a foreign host knows of a TextFileGui: operation positions in the
// gmpi::IMpUserInterface2B table and the pin indices (the module's published
// textfile/TextFilePins.h). Host-level tests and benchmarks call by these
// numbers, never through the module's own headers.

#include <cstdint>

#include "TablePositions.h"
#include <textfile/TextFilePins.h>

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

// The pins of TextFileGui, as the module publishes them.
inline constexpr int32_t textPin = textfile_pins::text;
inline constexpr int32_t fileNamePin = textfile_pins::fileName;
inline constexpr int32_t openButtonPin = textfile_pins::openButton;
inline constexpr int32_t saveButtonPin = textfile_pins::saveButton;
inline constexpr int32_t saveDonePin = textfile_pins::saveDone;
inline constexpr int32_t loadTriggerPin = textfile_pins::loadTrigger;
} // namespace text_file_gui_layout
} // namespace testing_host
