/*
 * Answers the calls a module's object makes on its host. Sent values and redraw requests go on to
 * HostEvents, while resource paths, file dialogs and pointer capture are dealt with here. The
 * object gets from one interface to another through queryInterface, and calls that reach events,
 * resources or dialogs run inside guardHostCall. Capture is a flag that the object sets and clears
 * and that its owner can read or drop.
 */
#include "workbench/WorkbenchHost.h"

#include <mpsdk/host/PinWireForm.h>

namespace module_host
{
namespace
{
// A host call never lets an exception reach the module: it answers MpResultFail.
template <class Call> int32_t guardHostCall(Call&& call) noexcept
{
    // The function is noexcept, so an exception that got past this point would end the process.
    try
    {
        return call();
    }
    catch (...)
    {
        return gmpi::MpResultFail;
    }
}
} // namespace

WorkbenchHost::WorkbenchHost(HostEvents& hostEvents, DialogAnswers& chooser, const ResourceFolder& resourceFolder,
                             Trace& callTrace)
    : events(hostEvents), resources(resourceFolder), trace(callTrace), fileDialogs(chooser, callTrace)
{
}

int32_t MP_STDCALL WorkbenchHost::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!returnInterface)
        return gmpi::MpResultFail;
    *returnInterface = nullptr;
    // Each interface is a base with its own address, so the pointer must be cast to the base asked
    // for before it becomes void. The unknown interface could be reached through several bases;
    // this one is also what asUnknown gives, so the object has one identity.
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_UI_HOST2)
        *returnInterface = static_cast<IMpUiHost2*>(this);
    else if (iid == gmpi::MP_IID_UI_HOST)
        *returnInterface = static_cast<IMpUiHost*>(this);
    else if (iid == gmpi::MP_IID_DIALOG_PROVIDER)
        *returnInterface = static_cast<IMpDialogProvider*>(this);
    else if (iid == gmpi::MP_IID_COMPOSITED_GFX_HOST)
        *returnInterface = static_cast<IMpCompositedGfxHost*>(this);
    else
        return gmpi::MpResultUnsupported;
    // Counted only when an interface is handed out; both failure paths leave the count alone.
    addRef();
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL WorkbenchHost::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    return guardHostCall([&]() -> int32_t {
        // Null data with size 0 is a valid empty value. The negative sizes must be turned away
        // here, as the cast to size_t below would make them enormous.
        if (size < 0 || (size > 0 && data == nullptr))
        {
            trace.line("host: writePinValue(" + std::to_string(pinIndex) + ") with an unreadable value of " +
                       std::to_string(size) + " bytes");
            return gmpi::MpResultFail;
        }
        // The view borrows the module's bytes, so a receiver that needs them after this call has
        // to copy them.
        events.valueSent(pinIndex, std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL WorkbenchHost::resolveResourcePath(const char* fileName, const char* resourceType,
                                                      gmpi::IString* returnFullPath) noexcept
{
    return guardHostCall([&]() -> int32_t {
        if (!fileName || !resourceType || !returnFullPath)
            return gmpi::MpResultFail;
        const std::optional<std::string> full = resources.resolve(fileName, resourceType);
        // Traced before the result is tested, so lookups that find nothing show up too.
        trace.line("host: resolveResourcePath(" + quotedText(fileName) + ", " + quotedText(resourceType) +
                   ") -> " + (full ? quotedText(*full) : std::string("nothing")));
        if (!full)
            return gmpi::MpResultFail;
        // Reached only with a path in hand; on failure the caller's string is left as it was.
        returnFullPath->setBytes(full->data(), static_cast<int32_t>(full->size()));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL WorkbenchHost::newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept
{
    return guardHostCall([&] { return fileDialogs.create(dialogType, returnFileDialog); });
}

// The rectangle is dropped, since redrawWanted has no room for one: a request for a small area
// looks the same as one for the whole object.
int32_t MP_STDCALL WorkbenchHost::invalidateRect(const MpRect*) noexcept
{
    return guardHostCall([&]() -> int32_t {
        events.redrawWanted();
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL WorkbenchHost::getCapture(int32_t* isCaptured) noexcept
{
    if (!isCaptured)
        return gmpi::MpResultFail;
    *isCaptured = holdsCapture ? 1 : 0;
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL WorkbenchHost::setCapture() noexcept
{
    // A flag, not a count: two calls to setCapture are undone by a single releaseCapture.
    holdsCapture = true;
    trace.line("host: setCapture");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL WorkbenchHost::releaseCapture() noexcept
{
    holdsCapture = false;
    trace.line("host: releaseCapture");
    return gmpi::MpResultOk;
}
} // namespace module_host
