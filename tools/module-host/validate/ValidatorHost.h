#pragma once

// The host object the checks hand to the module: it answers IMpUiHost2,
// IMpUiHost and IMpDialogProvider, and the drawing hosts IMpCompositedGfxHost,
// IMpWindowGfxHost and IMpWindowGfxHost2 (or fewer, or lies about them, as a
// check asks), makes file pickers, answers dialogs inside showDialog or later, and
// records every rule the module breaks in its calls into the host: a
// negative byte count, a call after its object was released, a host
// released more often than it was handed out, a picker released twice or
// used after its last release, a completion handler that answers queries
// wrongly.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "IsolatedRun.h"
#include "ModuleCalls.h"
#include "HostKit.h"
#include "SentValues.h"
#include <mpsdk/host/UiHost2Defaults.h>
#include <mpsdk/interfaces/Interfaces.h>

namespace module_host::validate
{
class Check;
class ValidatorFilePicker;

enum class DialogAnswer
{
    CancelInside,  // notifyCompletion with MpResultFail before showDialog returns
    ConfirmInside, // with MpResultOk (a file chosen) before showDialog returns
    Later,         // kept until completePending
};

struct HostShape
{
    bool uiHost2 = true;
    bool uiHost = true;
    bool dialogProvider = true;
    bool compositedHost = true; // IMpCompositedGfxHost, for composited drawing objects
    bool windowHosts = true;    // IMpWindowGfxHost and IMpWindowGfxHost2, for windowed drawing objects
    enum class Query
    {
        Honest,
        OkWithoutPointer,       // an identifier it lacks: MpResultOk, out null
        UnsupportedWithPointer, // an identifier it has: the pointer, but MpResultUnsupported
    } query = Query::Honest;
};

class ValidatorHost final : public UiHost2Defaults,
                            public IMpUiHost,
                            public IMpDialogProvider,
                            public IMpCompositedGfxHost,
                            public IMpWindowGfxHost,
                            public IMpWindowGfxHost2
{
public:
    ValidatorHost(ModuleCalls& calls, Trace& trace, HostShape shape = {});
    ~ValidatorHost();
    ValidatorHost(const ValidatorHost&) = delete;
    ValidatorHost& operator=(const ValidatorHost&) = delete;

    gmpi::IMpUnknown* asUnknown() { return static_cast<IMpUiHost2*>(this); }

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override;
    int32_t MP_STDCALL release() noexcept override;

    int32_t MP_STDCALL writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept override;
    int32_t MP_STDCALL resolveResourcePath(const char* fileName, const char* resourceType,
                                           gmpi::IString* returnFullPath) noexcept override;

    // Positions 4 to 9 belong to the host: no module calls them.
    int32_t MP_STDCALL hostOperation4() noexcept override { return uncalledPosition(4); }
    int32_t MP_STDCALL hostOperation5() noexcept override { return uncalledPosition(5); }
    int32_t MP_STDCALL hostOperation6() noexcept override { return uncalledPosition(6); }
    int32_t MP_STDCALL hostOperation7() noexcept override { return uncalledPosition(7); }
    int32_t MP_STDCALL hostOperation8() noexcept override { return uncalledPosition(8); }
    int32_t MP_STDCALL hostOperation9() noexcept override { return uncalledPosition(9); }

    int32_t MP_STDCALL newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept override;
    // IMpCompositedGfxHost: redraws are noted, the capture is kept.
    int32_t MP_STDCALL invalidateRect(const MpRect* rect) noexcept override;
    int32_t MP_STDCALL getCapture(int32_t* isCaptured) noexcept override;
    int32_t MP_STDCALL setCapture() noexcept override;
    int32_t MP_STDCALL releaseCapture() noexcept override;

    // --- what the checks control and read ---
    void answerDialogs(DialogAnswer answer) { dialogAnswer = answer; }
    // The file the host's dialogs choose: the host's, by a name it hands over.
    void chooseFile(const std::string& path);
    // Completes every dialog shown with a later answer that is still held, in order.
    void completePending(int32_t result);
    size_t pendingCompletions() const;
    // Calls from the module while no object of it is alive are faults; the
    // host calls made from inside the last release, just made, are
    // reported as strict faults.
    void objectAlive(bool alive);

    size_t dialogsMade() const { return pickers.size(); }
    // Each picker with a count other than 0, as a fault; call once every object is gone.
    void checkPickersReleased();
    // The rules the module broke since the last call, one line each.
    std::vector<std::string> takeFaults();
    void fault(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(faultsLock);
        faults.push_back(text);
    }
    // Reports the rules broken since the last report into check, each
    // prefixed: a failure, or for what a careful host lives with (a host call
    // from inside the last release), a warning below level 3.
    void reportTo(Check& check, const std::string& prefix = {});

    int pinWrites() const { return writes; }
    // Whether the object holds the pointer's capture (IMpCompositedGfxHost).
    bool holdsCapture() const { return captured; }
    // Every value the module sent, judged by the kind its pin has shown.
    const SentValues& sentValues() const { return values; }
    // A text value the host hands the module on a pin (its bytes).
    void handing(std::string_view bytes) { values.handed(bytes); }

    // --- used by the pickers ---
    ModuleCalls& moduleCalls() { return calls; }
    Trace& tracer() { return trace; }
    DialogAnswer currentAnswer() const { return dialogAnswer; }
    const std::string& chosen() const { return chosenPath; }
    // The chosen path handed over by getChosenPath, as a text the module may send.
    void handingPath(const std::string& path);
    // A text the host hands through the module's IString.setBytes, lent as
    // pin values are: lendText places it, sealText makes it unreadable once
    // the call returned (count: the text's size).
    const unsigned char* lendText(const std::string& text);
    void sealText(size_t count);
    void checkCompletionHandler(gmpi_gui::ICompletionCallback* handler);
    // Every host call: from the host's thread, and not after the object is
    // gone. Answers false for a call from another thread, which the host
    // then refuses without doing anything else.
    bool noteCall(const char* operation);
    // A text argument the module passes: valid UTF-8 (null is told by the
    // caller, where the operation forbids it).
    void checkText(const std::string& operation, const char* text);

private:
    int32_t uncalledPosition(int position);

    ModuleCalls& calls;
    Trace& trace;
    HostShape shape;
    std::thread::id hostThread = std::this_thread::get_id();
    static constexpr size_t lentTextCapacity = 32768;
    GuardedBytes lentTexts{lentTextCapacity};
    std::mutex faultsLock; // a call from another thread reports too
    int32_t addRefsByModule = 0;
    DialogAnswer dialogAnswer = DialogAnswer::CancelInside;
    std::string chosenPath;
    bool anyObjectAlive = true;
    int32_t referencesGiven = 1; // the host's own
    int32_t referencesBack = 0;
    bool borrowedReleaseTold = false;
    int writes = 0;
    bool captured = false;
    SentValues values;
    std::vector<std::unique_ptr<ValidatorFilePicker>> pickers;
    std::set<const void*> handlersChecked;
    std::vector<std::string> faults;
    std::vector<std::string> strictFaults;
    std::set<std::string> strictFaultsReported; // each told once, in the first check that sees it
    // Host calls from inside a release of the object: the number of the
    // outermost call into the module, and what was called.
    struct CallInRelease
    {
        uint64_t outermost;
        std::string text;
    };
    std::vector<CallInRelease> callsInRelease;
};

class ValidatorFilePicker final : public IMpFilePicker
{
public:
    ValidatorFilePicker(ValidatorHost& host, int32_t kind, int number);

    int32_t MP_STDCALL queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept override;
    int32_t MP_STDCALL addRef() noexcept override;
    int32_t MP_STDCALL release() noexcept override;
    int32_t MP_STDCALL addFileType(const char* extension, const char* description) noexcept override;
    int32_t MP_STDCALL presetFileName(const char* fileName) noexcept override;
    int32_t MP_STDCALL presetFolder(const char* folder) noexcept override;
    int32_t MP_STDCALL showDialog(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t MP_STDCALL getChosenPath(gmpi::IString* returnPath) noexcept override;

    int32_t references() const { return count; }
    const std::string& name() const { return label; }
    bool hasPending() const { return pending != nullptr; }
    // Completes a later dialog: notifyCompletion, then the host's reference back.
    void complete(int32_t result);

private:
    bool usable(const char* operation);
    void dropPending(const char* why);

    ValidatorHost& host;
    std::string label; // "open dialog #1"
    int32_t count = 1;
    bool shown = false;
    bool offeringPath = false; // during a confirming completion: getChosenPath gives the chosen file
    gmpi_gui::ICompletionCallback* pending = nullptr;
};
} // namespace module_host::validate
