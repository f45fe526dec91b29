/*
 * Carries out the scripted host: dialog requests, pin writes and resource lookups are recorded
 * before they are answered from what the test set up. Pin values cross between typed form and raw
 * bytes through the host kit's wire forms. A module reaches the dialog provider through the host's
 * queryInterface, and the provider has the kit make each picker. The hooks run inside the module's
 * own call, and as those calls are noexcept, an exception leaving a hook ends the program.
 */
#include "ScriptedHost.h"

#include <cstring>

#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/interfaces/Interfaces.h>

namespace testing_host
{
namespace
{
std::string_view bytesOf(const std::vector<uint8_t>& bytes)
{
    // Borrows the vector's storage, so the view must not outlive the vector or a change to its
    // size.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<uint8_t> vectorOf(const std::string& bytes)
{
    return {bytes.begin(), bytes.end()};
}
} // namespace

std::u16string PinWrite::asText() const
{
    return mpsdk::host::textFromWireForm(bytesOf(bytes));
}

bool PinWrite::asBool() const
{
    // Only the first byte decides: {2} reads as true, {0, 1} and an empty value as false.
    return !bytes.empty() && bytes[0] != 0;
}

int32_t PinWrite::asInt() const
{
    return mpsdk::host::intFromWireForm(bytesOf(bytes));
}

std::vector<uint8_t> rawText(std::u16string_view text)
{
    return vectorOf(mpsdk::host::textWireForm(text));
}

std::vector<uint8_t> rawBool(bool value)
{
    return vectorOf(mpsdk::host::boolWireForm(value));
}

std::vector<uint8_t> rawInt(int32_t value)
{
    return vectorOf(mpsdk::host::intWireForm(value));
}

// --- ScriptedDialogProvider -----------------------------------------------

DialogScript ScriptedDialogProvider::ScriptQueue::answer(int32_t)
{
    if (scripts.empty())
        return DialogScript::cancel();
    DialogScript next = std::move(scripts.front());
    scripts.pop_front();
    return next;
}

int32_t MP_STDCALL ScriptedDialogProvider::newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept
{
    requestedTypes.push_back(dialogType);
    if (!deliversDialogs)
    {
        *returnFileDialog = nullptr;
        return gmpi::MpResultFail;
    }
    return files.create(dialogType, returnFileDialog);
}

// --- ScriptedHost ---------------------------------------------------------

int32_t MP_STDCALL ScriptedHost::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    // Asked before answersUiHost2, so a host that refuses IMpUiHost2 can still offer dialogs.
    if (offersDialogProvider && iid == gmpi::MP_IID_DIALOG_PROVIDER)
        return dialogs.queryInterface(iid, returnInterface);
    if (!answersUiHost2 && returnInterface)
    {
        *returnInterface = nullptr;
        return gmpi::MpResultUnsupported;
    }
    return Uncounted::queryInterface(iid, returnInterface);
}

int32_t MP_STDCALL ScriptedHost::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t voice) noexcept
{
    PinWrite write;
    write.pin = pinIndex;
    write.voice = voice;
    // With a size of zero or less, data is never read and the write is recorded with no bytes.
    if (size > 0)
    {
        write.bytes.resize(static_cast<size_t>(size));
        std::memcpy(write.bytes.data(), data, write.bytes.size());
    }
    writes.push_back(write);
    // The hook gets the local copy: a re-entrant write may grow the vector and move its elements.
    if (onWrite)
        onWrite(write);
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ScriptedHost::resolveResourcePath(const char* fileName, const char* resourceType,
                                                     gmpi::IString* returnFullPath) noexcept
{
    resourceLookups.emplace_back(fileName, resourceType);
    // Runs before the table is searched, so the hook can still add the path for this very lookup.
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
