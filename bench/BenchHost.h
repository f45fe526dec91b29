#pragma once

// The smallest host that lets the whole-file benchmark drive TextFileGui the
// way a host application does: it keeps the address and size of the last pin
// value the module sent (and copies nothing), and answers every file dialog at
// once with the path it was given.

#include <cstdint>
#include <string>

#include <mpsdk/interfaces/Implements.h>
#include <mpsdk/interfaces/ReferenceCounting.h>
#include <mpsdk/host/UiHost2Defaults.h>
#include <mpsdk/interfaces/Dialogs.h>
#include <mpsdk/interfaces/Gui.h>

namespace bench
{
// A file dialog has no identifier of its own: it answers IMpUnknown alone,
// as every host's dialog does (the kit's queryFileDialog).
class BenchFilePicker final : public IMpFilePicker
{
public:
    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override { return 1; }
    int32_t MP_STDCALL release() noexcept override { return 1; }
    int32_t MP_STDCALL addFileType(const char*, const char*) noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL presetFileName(const char*) noexcept override { return gmpi::MpResultOk; }
    int32_t MP_STDCALL presetFolder(const char*) noexcept override { return gmpi::MpResultOk; }
    // Confirms at once, inside the call, as a host with a scripted dialog would.
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override;

    std::string chosenPath;
};

class BenchHost final
    : public gmpi_sdk::Uncounted<mpsdk::host::WithUiHost2Defaults<gmpi_sdk::Implements<
          gmpi_sdk::Directly<IMpUiHost2, IMpDialogProvider>, gmpi_sdk::Indirectly<gmpi::IMpUnknown>>>>
{
public:
    // The host as attachHost takes it.
    gmpi::IMpUnknown* asUnknown() { return primaryInterface(); }
    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;
    int32_t MP_STDCALL resolveResourcePath(const char*, const char*, gmpi::IString*) noexcept override
    {
        return gmpi::MpResultFail; // no resources: the full path is kept
    }
    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;

    BenchFilePicker picker;

    // The last value the module sent on each pin of interest, as it sent it.
    struct Sent
    {
        const void* data = nullptr;
        int32_t size = 0;
        int64_t count = 0;
    };
    Sent sent[8];
};
} // namespace bench
