#pragma once

// Where each operation stands in each interface's table, counted from 0: what
// a foreign host knows of the module. Tests call by these numbers (with
// callAt, TableCall.h), never through the module's headers, so a misplaced
// operation in a shared header cannot hide.

namespace testing_host::positions
{
// Positions 0 to 2 of every table.
namespace unknown
{
inline constexpr int queryInterface = 0;
inline constexpr int addRef = 1;
inline constexpr int release = 2;
} // namespace unknown

namespace factory
{
inline constexpr int createInstance = 3;
inline constexpr int getSdkInfo = 4;
inline constexpr int createInstance2 = 5; // gmpi::IMpFactory2
} // namespace factory

namespace legacyInitialization
{
inline constexpr int attachHost = 3;
} // namespace legacyInitialization

// gmpi::IMpUserInterface: the first generation.
namespace userInterface
{
inline constexpr int reservedA = 3;
inline constexpr int receivePinValue = 4;
inline constexpr int onPinUpdate = 5;
inline constexpr int reservedB = 6;
inline constexpr int reservedC = 7;
inline constexpr int reservedD = 8;
} // namespace userInterface

// gmpi::IMpUserInterface2 and gmpi::IMpUserInterface2B: the second generation.
namespace userInterface2
{
inline constexpr int attachHost = 3;
inline constexpr int reservedE = 4;
inline constexpr int receivePinValue = 5;
inline constexpr int reservedF = 6;
inline constexpr int reservedG = 7;
inline constexpr int reservedH = 8;
inline constexpr int reservedI = 9;
inline constexpr int onPinUpdate = 10;
} // namespace userInterface2

// gmpi::IString
namespace string
{
inline constexpr int setBytes = 3;
inline constexpr int byteCount = 4;
inline constexpr int bytes = 5;
} // namespace string

// gmpi::IMpModuleDiagnostics, the factory's second table
namespace moduleDiagnostics
{
inline constexpr int getRegistrationProblemCount = 3;
inline constexpr int getRegistrationProblem = 4;
inline constexpr int getFailureCount = 5;
inline constexpr int getLastFailure = 6;
inline constexpr int getMessageCount = 7; // gmpi::IMpModuleDiagnostics2
inline constexpr int getMessage = 8;
} // namespace moduleDiagnostics

// gmpi::IMpModuleDescription, answered by the factory
namespace moduleDescription
{
inline constexpr int getClassCount = 3;
inline constexpr int getClass = 4;
inline constexpr int getClassIdentifier = 5;
inline constexpr int getPin = 6;
inline constexpr int getPinName = 7;
} // namespace moduleDescription

// The host's tables, as the module calls them.
namespace uiHost
{
inline constexpr int writePinValue = 3; // IMpUiHost and IMpUiHost2
} // namespace uiHost

namespace uiHost2
{
inline constexpr int writePinValue = 3;
// Positions 4 to 9: operations no module calls and no host here carries out.
inline constexpr int firstUnused = 4;
inline constexpr int lastUnused = 9;
inline constexpr int resolveResourcePath = 10;
} // namespace uiHost2

namespace dialogProvider
{
inline constexpr int newFileDialog = 3;
} // namespace dialogProvider

namespace filePicker
{
inline constexpr int addFileType = 3;
inline constexpr int presetFileName = 4;
inline constexpr int presetFolder = 5;
inline constexpr int showDialog = 6;
inline constexpr int getChosenPath = 7;
} // namespace filePicker

namespace compositedGfxHost
{
inline constexpr int invalidateRect = 3;
inline constexpr int getCapture = 4;
inline constexpr int setCapture = 5;
inline constexpr int releaseCapture = 6;
} // namespace compositedGfxHost

// gmpi_gui::ICompletionCallback
namespace completionCallback
{
inline constexpr int notifyCompletion = 3;
} // namespace completionCallback

// IMpGraphicsWinGdi
namespace graphicsWinGdi
{
inline constexpr int desiredSize = 3;
inline constexpr int setBounds = 4;
inline constexpr int createChildWindow = 5;
inline constexpr int destroyChildWindow = 6;
} // namespace graphicsWinGdi

// ISeGraphicsComposited: entry points at 3 and 6 to 10.
namespace graphicsComposited
{
inline constexpr int desiredSize = 4;
inline constexpr int setBounds = 5;
inline constexpr int entryPoints[] = {3, 6, 7, 8, 9, 10};
} // namespace graphicsComposited

// IMpCompositedDrawing
namespace compositedDrawing
{
inline constexpr int draw = 3;
inline constexpr int onPointerDown = 4;
inline constexpr int onPointerMove = 5;
inline constexpr int onPointerUp = 6;
} // namespace compositedDrawing

// IMpDrawingContext
namespace drawingContext
{
inline constexpr int setColour = 3;
inline constexpr int setLineWidth = 4;
inline constexpr int fillRect = 5;
inline constexpr int strokeRect = 6;
inline constexpr int fillRoundedRect = 7;
inline constexpr int strokeRoundedRect = 8;
inline constexpr int fillEllipse = 9;
inline constexpr int strokeEllipse = 10;
inline constexpr int beginPath = 11;
inline constexpr int moveTo = 12;
inline constexpr int lineTo = 13;
inline constexpr int cubicTo = 14;
inline constexpr int closePath = 15;
inline constexpr int fillPath = 16;
inline constexpr int strokePath = 17;
inline constexpr int drawText = 18;
inline constexpr int measureText = 19;
inline constexpr int pushClip = 20;
inline constexpr int popClip = 21;
inline constexpr int pushTranslation = 22;
inline constexpr int popTranslation = 23;
} // namespace drawingContext
} // namespace testing_host::positions
