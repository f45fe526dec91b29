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

#include "IMpUnknown.h"
#include "IString.h"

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

// First-generation host. Position 3.
class IMpUiHost : public gmpi::IMpUnknown
{
public:
    // 3: the module sends a pin's new raw value: size bytes at data, valid
    // only during the call (the host MUST copy what it keeps); voice is 0.
    // The module MAY call it inside any of the host's calls into the object.
    virtual int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data,
                                             int32_t voice) noexcept = 0;
};

// Second-generation host. Positions 4 to 9 belong to the host and are never
// called by this module; they only keep resolveResourcePath at position 10.
class IMpUiHost2 : public gmpi::IMpUnknown
{
public:
    // 3: the module sends a pin's new raw value: size bytes at data, valid
    // only during the call (the host MUST copy what it keeps); voice is 0.
    // The module MAY call it inside any of the host's calls into the object.
    virtual int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data,
                                             int32_t voice) noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation4() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation5() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation6() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation7() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation8() noexcept = 0;
    virtual int32_t MP_STDCALL hostOperation9() noexcept = 0;
    // 10: the host fills returnFullPath (through its setBytes, during this
    // call only) with the full path under which it finds the resource, or
    // leaves it empty.
    virtual int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                                   gmpi::IString* returnFullPath) noexcept = 0;
};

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
struct InterfaceIdentity<IMpUiHost> : Identifier<MP_IID_UI_HOST>
{
};

template <>
struct InterfaceIdentity<IMpUiHost2> : Identifier<MP_IID_UI_HOST2>
{
};

template <>
struct InterfaceIdentity<IMpDialogProvider> : Identifier<MP_IID_DIALOG_PROVIDER>
{
};
} // namespace gmpi
