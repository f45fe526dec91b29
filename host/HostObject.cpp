/*
 * Is the host as the module sees it: one object that answers two interfaces and forwards the calls
 * to the parts behind it. Pin values go to the PinRecorder, resource names to the ResourceFolder
 * and dialog requests to FileDialogs.
 */
#include <mpsdk/host/HostObject.h>

#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResourceFolder.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/interfaces/HostCallGuard.h>

namespace mpsdk::host
{
HostObject::HostObject(PinRecorder& recorder, DialogAnswers& answers, const ResourceFolder& resolver,
                       Trace& callTrace)
    : pins(recorder), resources(resolver), trace(callTrace), fileDialogs(answers, callTrace)
{
}

HostObject::~HostObject() = default;

int32_t MP_STDCALL HostObject::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!returnInterface)
        return gmpi::MpResultFail;
    *returnInterface = nullptr;
    // The pointer leaves as void*, and the receiver uses it as exactly the interface it asked for,
    // so each cast must name that base. MP_IID_UNKNOWN shares the IMpUiHost2 pointer, which gives
    // the object one stable identity.
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_UI_HOST2)
        *returnInterface = static_cast<IMpUiHost2*>(this);
    else if (iid == gmpi::MP_IID_DIALOG_PROVIDER)
        *returnInterface = static_cast<IMpDialogProvider*>(this);
    else
        return gmpi::MpResultUnsupported;
    addRef();
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL HostObject::addRef() noexcept
{
    return ++referenceCount;
}

int32_t MP_STDCALL HostObject::release() noexcept
{
    // Reaching 0 destroys nothing: ModuleSession holds this object as a member and decides its
    // lifetime.
    return --referenceCount;
}

int32_t MP_STDCALL HostObject::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        // record reports nothing back, so the module gets MpResultOk even for a value the recorder
        // drops as unreadable.
        pins.record(pinIndex, size, data);
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostObject::resolveResourcePath(const char* fileName, const char* resourceType,
                                                        gmpi::IString* returnFullPath) noexcept
{
    return gmpi_sdk::guardHostCall([&]() -> int32_t {
        if (!fileName || !resourceType || !returnFullPath)
            return gmpi::MpResultFail;
        const std::optional<std::string> full = resources.resolve(fileName, resourceType);
        // Traced before the outcome is tested, so a failed lookup shows up as "nothing". In that
        // case returnFullPath is not touched.
        trace.line("host: resolveResourcePath(" + quotedText(fileName) + ", " + quotedText(resourceType) +
                   ") -> " + (full ? quotedText(*full) : std::string("nothing")));
        if (!full)
            return gmpi::MpResultFail;
        returnFullPath->setBytes(full->data(), static_cast<int32_t>(full->size()));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostObject::newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept
{
    return gmpi_sdk::guardHostCall([&] { return fileDialogs.create(dialogType, returnFileDialog); });
}
} // namespace mpsdk::host
