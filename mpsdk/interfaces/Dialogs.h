#pragma once

// The host-side interfaces the module calls. The host implements them; the
// module knows only the positions it uses. Text arguments are zero-terminated
// UTF-8, valid only during the call.
//
// What the module relies on, and what it does in return:
// - Interfaces it obtains from the host by queryInterface are borrowed: it
//   never releases them, so the host MUST keep them alive as long as it keeps
//   the module's objects. The module does not rely on whether the host's
//   queryInterface took a reference.
// - Of all host objects the module releases only the file pickers that
//   newFileDialog created for it, once each, when their dialog has completed
//   or when the object that asked for them ends.
// - The module reads no answer of these operations except out values.
// - Host operations MUST NOT let an exception out (they are noexcept).

#include <mpsdk/interfaces/Unknown.h>
#include <mpsdk/interfaces/String.h>

namespace gmpi_gui
{
// The identifiers of this family.
// {709582BA-AF65-43E6-A24C-AB05F8D6980B}
inline constexpr gmpi::MpGuid MP_IID_COMPLETION_CALLBACK = {0x709582BA, 0xAF65, 0x43E6, {0xA2, 0x4C, 0xAB, 0x05, 0xF8, 0xD6, 0x98, 0x0B}};
} // namespace gmpi_gui

namespace gmpi
{
// The identifiers of this family.
// {E4717EA4-CA6D-4FAE-9D35-BA95EBAAEA2B}
inline constexpr MpGuid MP_IID_DIALOG_PROVIDER = {0xE4717EA4, 0xCA6D, 0x4FAE, {0x9D, 0x35, 0xBA, 0x95, 0xEB, 0xAA, 0xEA, 0x2B}};
} // namespace gmpi

namespace gmpi_gui
{
// Implemented by the module; the host calls it once when an asynchronous
// operation (a file dialog) ends. Position 3.
class ICompletionCallback : public gmpi::IMpUnknown
{
public:
    // 3: the host MUST call it once per showDialog, with 0 when the user
    // confirmed a file and another value otherwise, on its user-interface
    // thread, either inside showDialog or later. While it runs, the dialog
    // MUST still answer getChosenPath. A completion the module no longer
    // waits for (a second one, or one for a dialog it has released) is
    // ignored. The host MAY keep references on the callback while the dialog
    // runs and MUST release them before it releases its last reference on
    // the module's GUI object; the callback never frees itself.
    virtual void MP_STDCALL notifyCompletion(int32_t result) noexcept = 0;
};
} // namespace gmpi_gui

namespace gmpi
{
template <>
struct InterfaceIdentity<gmpi_gui::ICompletionCallback> : Identifier<gmpi_gui::MP_IID_COMPLETION_CALLBACK>
{
};
} // namespace gmpi

// The host's file dialog, created for the module by IMpDialogProvider with one
// reference that the module releases. Positions 3 to 7.
class IMpFilePicker : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL addFileType(const char* extension, const char* description) noexcept = 0; // 3
    virtual int32_t MP_STDCALL presetFileName(const char* fileName) noexcept = 0;                      // 4
    virtual int32_t MP_STDCALL presetFolder(const char* folder) noexcept = 0;                          // 5
    // 6: shows the dialog; the host MUST then complete it through completion
    // exactly once (see notifyCompletion), inside this call or later. The
    // module calls it at most once per dialog.
    virtual int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept = 0;
    // 7: the host fills returnPath (during this call only) with the chosen
    // file's full path. The module calls it only inside the completion.
    virtual int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept = 0;
};

// Dialog kinds for newFileDialog.
inline constexpr int32_t MP_FILE_DIALOG_OPEN = 0;
inline constexpr int32_t MP_FILE_DIALOG_SAVE = 1;

// Position 3.
class IMpDialogProvider : public gmpi::IMpUnknown
{
public:
    // 3: creates a dialog of the kind (MP_FILE_DIALOG_OPEN or _SAVE) and
    // stores it in *returnFileDialog with one reference for the module, or
    // leaves null there when it has none to give.
    virtual int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept = 0;
};

namespace gmpi
{
template <>
struct InterfaceIdentity<IMpDialogProvider> : Identifier<MP_IID_DIALOG_PROVIDER>
{
};
} // namespace gmpi
