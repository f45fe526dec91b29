#include <mpsdk/host/HostObject.h>

#include <mpsdk/host/PinRecorder.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/ResourceFolder.h>
#include <mpsdk/host/Trace.h>
#include <mpsdk/host/ModuleCallGuard.h>

namespace mpsdk::host
{
HostObject::HostObject(PinRecorder& recorder, DialogAnswers& answers, const ResourceFolder& resolver,
                       Trace& callTrace, Listener* told)
    : pins(&recorder), listener(told), resources(resolver), trace(callTrace), fileDialogs(answers, callTrace)
{
}

HostObject::HostObject(Listener& told, DialogAnswers& answers, const ResourceFolder& resolver, Trace& callTrace)
    : pins(nullptr), listener(&told), resources(resolver), trace(callTrace), fileDialogs(answers, callTrace)
{
}

HostObject::~HostObject() = default;

int32_t MP_STDCALL HostObject::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    // An unreadable value is noted in the trace, not read. With a recorder
    // the module is not told off for it (it does not look at the answer).
    return guardModuleCall([&]() -> int32_t {
        if (pins)
        {
            if (!pins->record(pinIndex, size, data))
                return gmpi::MpResultOk;
        }
        else if (size < 0 || (size > 0 && data == nullptr))
        {
            trace.line("host: writePinValue(" + std::to_string(pinIndex) + ") with an unreadable value of " +
                       std::to_string(size) + " bytes");
            return gmpi::MpResultFail;
        }
        if (listener)
            listener->pinWritten(pinIndex,
                                 std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostObject::resolveResourcePath(const char* fileName, const char* resourceType,
                                                   gmpi::IString* returnFullPath) noexcept
{
    return guardModuleCall([&]() -> int32_t {
        if (!fileName || !resourceType || !returnFullPath)
            return gmpi::MpResultFail;
        const std::optional<std::string> full = resources.resolve(fileName, resourceType);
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
    return guardModuleCall([&] { return fileDialogs.create(dialogType, returnFileDialog); });
}

int32_t MP_STDCALL HostObject::invalidateRect(const MpRect* rect) noexcept
{
    return guardModuleCall([&]() -> int32_t {
        ++invalidateCount;
        if (listener)
            listener->redrawAsked(rect);
        else if (trace.on())
            trace.line(rect ? "host: invalidateRect(top " + std::to_string(rect->top) + ", bottom " +
                                  std::to_string(rect->bottom) + ", left " + std::to_string(rect->left) +
                                  ", right " + std::to_string(rect->right) + ")"
                            : std::string("host: invalidateRect(whole surface)"));
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostObject::getCapture(int32_t* isCaptured) noexcept
{
    if (!isCaptured)
        return gmpi::MpResultFail;
    *isCaptured = holdsCapture ? 1 : 0;
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL HostObject::setCapture() noexcept
{
    return guardModuleCall([&]() -> int32_t {
        holdsCapture = true;
        trace.line("host: setCapture");
        return gmpi::MpResultOk;
    });
}

int32_t MP_STDCALL HostObject::releaseCapture() noexcept
{
    return guardModuleCall([&]() -> int32_t {
        holdsCapture = false;
        trace.line("host: releaseCapture");
        return gmpi::MpResultOk;
    });
}
} // namespace mpsdk::host
