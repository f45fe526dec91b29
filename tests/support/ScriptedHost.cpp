#include "ScriptedHost.h"

#include <cstring>

#include <mpsdk/interfaces/Interfaces.h>

namespace testing_host
{
std::u16string PinWrite::asText() const
{
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

bool PinWrite::asBool() const
{
    return !bytes.empty() && bytes[0] != 0;
}

int32_t PinWrite::asInt() const
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(value);
}

std::vector<uint8_t> rawText(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
    {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

std::vector<uint8_t> rawBool(bool value)
{
    return {static_cast<uint8_t>(value ? 1 : 0)};
}

std::vector<uint8_t> rawInt(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

// --- ScriptedFilePicker ---------------------------------------------------

ScriptedFilePicker::ScriptedFilePicker(int32_t type, DialogScript behaviour)
    : dialogType(type), script(std::move(behaviour))
{
}

void ScriptedFilePicker::noteUse()
{
    if (referenceCount <= 0)
        usedAfterRelease = true;
}

int32_t MP_STDCALL ScriptedFilePicker::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    *returnInterface = nullptr;
    if (iid == gmpi::MP_IID_UNKNOWN)
    {
        *returnInterface = static_cast<gmpi::IMpUnknown*>(this);
        addRef();
        return gmpi::MpResultOk;
    }
    return gmpi::MpResultUnsupported;
}

int32_t MP_STDCALL ScriptedFilePicker::addRef() noexcept
{
    noteUse();
    return ++referenceCount;
}

int32_t MP_STDCALL ScriptedFilePicker::release() noexcept
{
    ++releaseCalls;
    if (referenceCount <= 0)
    {
        ++releasesBelowZero;
        return referenceCount;
    }
    return --referenceCount;
}

int32_t MP_STDCALL ScriptedFilePicker::addFileType(const char* extension, const char* description) noexcept
{
    noteUse();
    fileTypes.emplace_back(extension, description);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ScriptedFilePicker::presetFileName(const char* fileName) noexcept
{
    noteUse();
    presetFileNames.emplace_back(fileName);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ScriptedFilePicker::presetFolder(const char* folder) noexcept
{
    noteUse();
    presetFolders.emplace_back(folder);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ScriptedFilePicker::showDialog(gmpi_gui::ICompletionCallback* completion) noexcept
{
    noteUse();
    ++showCount;
    switch (script.behaviour)
    {
    case DialogScript::Behaviour::confirm:
        completionsSent.push_back(0);
        completion->notifyCompletion(0);
        break;
    case DialogScript::Behaviour::cancel:
        completionsSent.push_back(script.result);
        completion->notifyCompletion(script.result);
        break;
    case DialogScript::Behaviour::hold:
        // A host keeps its own reference on a callback it holds.
        heldCallback = completion;
        heldCallback->addRef();
        break;
    }
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ScriptedFilePicker::getChosenPath(gmpi::IString* returnPath) noexcept
{
    noteUse();
    ++getChosenPathCount;
    if (script.writesChosenPath)
        returnPath->setBytes(script.chosenPath.data(), static_cast<int32_t>(script.chosenPath.size()));
    return gmpi::MpResultOk;
}

void ScriptedFilePicker::complete(int32_t result)
{
    gmpi_gui::ICompletionCallback* callback = heldCallback;
    heldCallback = nullptr;
    if (!callback)
        return;
    completionsSent.push_back(result);
    callback->notifyCompletion(result);
    callback->release();
}

void ScriptedFilePicker::confirm(std::string path)
{
    script.chosenPath = std::move(path);
    complete(0);
}

// --- ScriptedDialogProvider -----------------------------------------------

int32_t MP_STDCALL ScriptedDialogProvider::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    *returnInterface = nullptr;
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_DIALOG_PROVIDER)
    {
        *returnInterface = static_cast<IMpDialogProvider*>(this);
        return gmpi::MpResultOk;
    }
    return gmpi::MpResultUnsupported;
}

int32_t MP_STDCALL ScriptedDialogProvider::newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept
{
    requestedTypes.push_back(dialogType);
    *returnFileDialog = nullptr;
    if (!deliversDialogs)
        return gmpi::MpResultFail;
    DialogScript next;
    if (!scripts.empty())
    {
        next = std::move(scripts.front());
        scripts.pop_front();
    }
    pickers.push_back(std::make_unique<ScriptedFilePicker>(dialogType, std::move(next)));
    *returnFileDialog = pickers.back().get();
    return gmpi::MpResultOk;
}

int32_t ScriptedDialogProvider::referencesHeld() const
{
    int32_t total = 0;
    for (const auto& picker : pickers)
        total += picker->referenceCount;
    return total;
}

// --- ScriptedHost ---------------------------------------------------------

int32_t MP_STDCALL ScriptedHost::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    *returnInterface = nullptr;
    if (answersUiHost2 && (iid == gmpi::MP_IID_UI_HOST2 || iid == gmpi::MP_IID_UNKNOWN))
    {
        *returnInterface = static_cast<IMpUiHost2*>(this);
        return gmpi::MpResultOk;
    }
    if (offersDialogProvider && iid == gmpi::MP_IID_DIALOG_PROVIDER)
    {
        *returnInterface = static_cast<IMpDialogProvider*>(&dialogs);
        return gmpi::MpResultOk;
    }
    return gmpi::MpResultUnsupported;
}

int32_t MP_STDCALL ScriptedHost::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept
{
    PinWrite write;
    write.pin = pinIndex;
    write.voice = voice;
    if (size > 0)
    {
        write.bytes.resize(static_cast<size_t>(size));
        std::memcpy(write.bytes.data(), data, write.bytes.size());
    }
    writes.push_back(write);
    if (onWrite)
        onWrite(write);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ScriptedHost::resolveResourcePath(const char* fileName, const char* resourceType,
                                                     gmpi::IString* returnFullPath) noexcept
{
    resourceLookups.emplace_back(fileName, resourceType);
    if (onStringLent)
        onStringLent(returnFullPath);
    const auto found = resourcePaths.find({fileName, resourceType});
    if (found == resourcePaths.end())
        return gmpi::MpResultFail;
    returnFullPath->setBytes(found->second.data(), static_cast<int32_t>(found->second.size()));
    return gmpi::MpResultOk;
}

std::vector<PinWrite> ScriptedHost::writesTo(int32_t pin) const
{
    std::vector<PinWrite> selected;
    for (const auto& write : writes)
        if (write.pin == pin)
            selected.push_back(write);
    return selected;
}
} // namespace testing_host
