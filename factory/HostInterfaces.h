#pragma once

// The host-side interfaces the module calls. The host implements them; the
// module knows only the positions it uses. Text arguments are zero-terminated
// UTF-8, valid only during the call.

#include "IMpUnknown.h"
#include "IString.h"

namespace gmpi_gui
{
// Implemented by the module; the host calls it once when an asynchronous
// operation (a file dialog) ends. Position 3.
class ICompletionCallback : public gmpi::IMpUnknown
{
public:
    virtual void MP_STDCALL notifyCompletion(int32_t result) = 0;
};
} // namespace gmpi_gui

// First-generation host. Position 3.
class IMpUiHost : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) = 0;
};

// Second-generation host. Positions 4 to 9 belong to the host and are never
// called by this module; they only keep resolveResourcePath at position 10.
class IMpUiHost2 : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) = 0;
    virtual int32_t MP_STDCALL hostOperation4() = 0;
    virtual int32_t MP_STDCALL hostOperation5() = 0;
    virtual int32_t MP_STDCALL hostOperation6() = 0;
    virtual int32_t MP_STDCALL hostOperation7() = 0;
    virtual int32_t MP_STDCALL hostOperation8() = 0;
    virtual int32_t MP_STDCALL hostOperation9() = 0;
    virtual int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                                   gmpi::IString* returnFullPath) = 0;
};

// The host's file dialog, created for the module by IMpDialogProvider with one
// reference that the module releases. Positions 3 to 7.
class IMpFilePicker : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL addFileType(const char* extension, const char* description) = 0;
    virtual int32_t MP_STDCALL presetFileName(const char* fileName) = 0;
    virtual int32_t MP_STDCALL presetFolder(const char* folder) = 0;
    virtual int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) = 0;
    virtual int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) = 0;
};

// Dialog kinds for newFileDialog.
inline constexpr int32_t MP_FILE_DIALOG_OPEN = 0;
inline constexpr int32_t MP_FILE_DIALOG_SAVE = 1;

// Position 3.
class IMpDialogProvider : public gmpi::IMpUnknown
{
public:
    virtual int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) = 0;
};
