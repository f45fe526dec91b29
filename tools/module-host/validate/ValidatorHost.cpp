/*
 * Plays the host towards a module under test and watches how the module behaves. Each host method
 * passes through noteCall, which checks the thread and the object's life; then the arguments are
 * examined and a plain answer is given, while broken rules are stored as faults. reportTo later
 * moves the stored faults into a check. Calls in the other direction, into the module's completion
 * handlers and strings, go through ModuleCalls, whose record of the call in progress tells
 * noteCall where a host call came from. File pickers stay owned by the host after their last
 * release, so that a late call to one can still be reported.
 */
#include "ValidatorHost.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Checks.h"
#include "Footprint.h"
#include "KnownInterfaces.h"
#include "HostKit.h"
#include <mpsdk/host/HostFilePicker.h>
#include <mpsdk/host/PinWireForm.h>
#include <mpsdk/host/TextEncoding.h>

namespace module_host::validate
{
namespace
{
// "20 bytes 41 00 ... ": the real count, then the first 16 bytes, or all of them.
std::string tracedBytes(const std::string& bytes, bool whole)
{
    // For 20 bytes the text is "20 bytes", then the listing of the first 16 without its own first
    // 8 characters, "16 bytes", then " ...". The 8 depends on the form byteListing gives and on
    // the cut being a two-digit number.
    if (whole || bytes.size() <= 16)
        return byteListing(bytes);
    return std::to_string(bytes.size()) + " bytes" + byteListing(std::string_view(bytes).substr(0, 16)).substr(8) + " ...";
}
} // namespace

ValidatorHost::ValidatorHost(ModuleCalls& calls, Trace& trace, HostShape shape)
    : calls(calls), trace(trace), shape(shape)
{
}

ValidatorHost::~ValidatorHost() = default;

namespace
{
bool endsWith(const std::string& text, std::string_view end)
{
    // The size test comes first: without it the subtraction would wrap for a text shorter than the
    // ending, and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A release of the GUI object itself, by any of its interfaces.
bool isObjectRelease(const std::string& call)
{
    // rfind with position 0 is a test for a prefix. "actory" matches both Factory and factory, so
    // releasing a factory does not count as releasing the object.
    return endsWith(call, ".release") && call.rfind("ICompletionCallback", 0) != 0 &&
           call.find("actory") == std::string::npos;
}
} // namespace

// The gate at the start of the host's methods. False means the call came from another thread and
// must be answered without touching the host's state, since the counts and the picker list are
// used without a lock. A call after the object's release is a fault too, but returns true, so the
// module still gets an ordinary answer and the run goes on.
bool ValidatorHost::noteCall(const char* operation)
{
    if (std::this_thread::get_id() != hostThread)
    {
        fault(std::string("the module called the host's ") + operation +
              " from a thread of its own: every call into the host comes from the host's thread (the one that "
              "calls the module), during a call into the module");
        return false;
    }
    if (!anyObjectAlive)
        fault(std::string("the module called the host's ") + operation + " after its object was released");
    // Giving back what the host lent (a picker's release) is what a last
    // release is for; anything else the host is asked then is not.
    const std::string inside = calls.innermost();
    // Whether this release is the last one is not known yet, so the call is only noted, with the
    // number of the outermost call into the module; objectAlive decides later. At most 16 are
    // kept, so a module that calls in a loop cannot grow the list.
    if (isObjectRelease(inside) && !endsWith(operation, "release") && callsInRelease.size() < 16)
        callsInRelease.push_back({calls.outermostNumber(), std::string(operation) + " from inside " + inside});
    return true;
}

namespace
{
// The first byte of a text that no UTF-8 reader of this interface takes: a
// continuation byte where a sequence begins, a sequence cut short, a lead byte
// 0xF8 to 0xFF, a value above 0x10FFFF. A surrogate unit written alone (three
// bytes ED A0..BF xx), as the interface's conversion writes the units of a
// text, is taken; so are longer forms than needed, which readers differ on.
std::optional<size_t> firstBrokenUtf8(std::string_view text)
{
    // The answer is the offset of the sequence's lead byte, also when a later byte of it is the
    // broken one. Length 0 marks a byte that cannot start a sequence.
    for (size_t at = 0; at < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
        if (length == 0 || at + length > text.size())
            return at;
        // The mask keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the
        // mask 0x0F, so the value goes 0x2, 0x82, 0x20AC.
        uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t next = 1; next < length; ++next)
        {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xC0) != 0x80)
                return at;
            value = value << 6 | (byte & 0x3F);
        }
        // Four bytes can hold more than the highest code point: F4 90 80 80 gives 0x110000 and is
        // refused at its lead byte.
        if (value > 0x10FFFF)
            return at;
        at += length;
    }
    return std::nullopt;
}
} // namespace

void ValidatorHost::checkText(const std::string& operation, const char* text)
{
    // Null is passed over here; a caller that forbids null reports it itself.
    if (!text)
        return;
    if (const auto invalid = firstBrokenUtf8(text))
    {
        // Shown with every byte outside ASCII as \xNN, so the report stays text.
        std::string shown;
        // Stops once 200 characters are shown. An escape is four characters, so the text can end
        // at up to 203. Quotes and backslashes are escaped as well, which keeps the end of the
        // quoted text and the escapes unambiguous.
        for (const char* at = text; *at && shown.size() < 200; ++at)
        {
            const auto byte = static_cast<unsigned char>(*at);
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\' ? std::string(1, *at) : escaped;
        }
        fault(operation + " with a text that is not valid UTF-8 (byte " + std::to_string(*invalid) + " of \"" + shown +
              "\")");
    }
}

int32_t ValidatorHost::uncalledPosition(int position)
{
    // When noteCall refuses, it has already recorded a fault for this call, so a second one is not
    // added.
    if (noteCall("IMpUiHost2 position"))
        fault("the module called position " + std::to_string(position) +
              " of IMpUiHost2, which belongs to the host: no module calls positions 4 to 9");
    return gmpi::MpResultFail;
}

// To be called right after a release, before another outermost call into the module, because the
// noted calls are matched by the number of that outermost call. With alive true the release was
// not the last one, and the notes are dropped without a fault.
void ValidatorHost::objectAlive(bool alive)
{
    anyObjectAlive = alive;
    if (!alive)
    {
        // The release just made was the last one: its host calls are faults.
        for (const CallInRelease& call : callsInRelease)
            if (call.outermost == calls.outermostNumber())
                strictFaults.push_back("the module called the host's " + call.text +
                                       ", its object's last release (a host may be taking the object apart then)");
    }
    callsInRelease.clear();
}

// Empties both lists, so a fault goes to the check that was running when it came up. Ordinary
// faults fail the check each time. A strict fault is passed on once in the life of this host: the
// set remembers its text without the prefix, so the same text under another prefix is not told
// again.
void ValidatorHost::reportTo(Check& check, const std::string& prefix)
{
    for (const std::string& text : takeFaults())
        check.fail(prefix + text);
    std::vector<std::string> strict;
    strict.swap(strictFaults);
    for (const std::string& text : strict)
        if (strictFaultsReported.insert(text).second)
            check.strict(prefix + text);
}

int32_t MP_STDCALL ValidatorHost::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!noteCall("queryInterface"))
        return gmpi::MpResultFail;
    if (!returnInterface)
    {
        fault("queryInterface on the host with a null out-pointer");
        return gmpi::MpResultFail;
    }
    void* answer = nullptr;
    // The static_cast matters: with several base interfaces each has its own address inside the
    // object, and the void pointer has to carry the address of the interface asked for. The
    // unknown identifier gets the IMpUiHost2 address even where the shape does not offer that
    // interface by name.
    if (iid == gmpi::MP_IID_UNKNOWN)
        answer = static_cast<IMpUiHost2*>(this);
    else if (iid == gmpi::MP_IID_UI_HOST2 && shape.uiHost2)
        answer = static_cast<IMpUiHost2*>(this);
    else if (iid == gmpi::MP_IID_UI_HOST && shape.uiHost)
        answer = static_cast<IMpUiHost*>(this);
    else if (iid == gmpi::MP_IID_DIALOG_PROVIDER && shape.dialogProvider)
        answer = static_cast<IMpDialogProvider*>(this);
    else if (iid == gmpi::MP_IID_COMPOSITED_GFX_HOST && shape.compositedHost)
        answer = static_cast<IMpCompositedGfxHost*>(this);
    else if (iid == gmpi::MP_IID_WINDOW_GFX_HOST && shape.windowHosts)
        answer = static_cast<IMpWindowGfxHost*>(this);
    else if (iid == gmpi::MP_IID_WINDOW_GFX_HOST2 && shape.windowHosts)
        answer = static_cast<IMpWindowGfxHost2*>(this);

    // The name serves the trace only: the registry form unless a known interface matches.
    std::string name = registryForm(iid);
    for (const KnownInterface& known : knownInterfaces())
        if (*known.id == iid)
            name = known.name;

    *returnInterface = answer;
    if (answer)
    {
        ++referencesGiven;
        trace.line("host: queryInterface(" + name + ") -> the interface");
        // By its shape the host may give a pointer together with MpResultUnsupported, or, below,
        // MpResultOk together with null. In the other shapes the code and the pointer agree.
        return shape.query == HostShape::Query::UnsupportedWithPointer ? gmpi::MpResultUnsupported
                                                                       : gmpi::MpResultOk;
    }
    trace.line("host: queryInterface(" + name + ") -> none");
    return shape.query == HostShape::Query::OkWithoutPointer ? gmpi::MpResultOk : gmpi::MpResultUnsupported;
}

int32_t MP_STDCALL ValidatorHost::addRef() noexcept
{
    // The count answered to a refused call is 1, as for an object that still lives, and the
    // tallies stay as they were.
    if (!noteCall("addRef"))
        return 1;
    ++referencesGiven;
    ++addRefsByModule;
    return referencesGiven - referencesBack;
}

int32_t MP_STDCALL ValidatorHost::release() noexcept
{
    if (!noteCall("release"))
        return 1;
    // The counts are a record only; the host does not destroy itself at zero. Interfaces answered
    // by queryInterface raise referencesGiven but not addRefsByModule, so releasing one of them
    // shows: with one addRef the second release gives 2 > 1. The fault is told once, since each
    // further release would repeat it.
    ++referencesBack;
    // The interfaces a module gets from the host (the host itself by
    // attachHost; IMpUiHost2, IMpDialogProvider and the drawing hosts by
    // queryInterface) are borrowed: it releases only what it took with addRef.
    if (referencesBack > addRefsByModule && !borrowedReleaseTold)
    {
        borrowedReleaseTold = true;
        fault("the module released the host (" + std::to_string(referencesBack) + " releases, " +
              std::to_string(addRefsByModule) +
              " addRef): the host and the interfaces it answers (IMpUiHost2, IMpDialogProvider, the drawing "
              "hosts) are borrowed and never released");
    }
    return referencesGiven - referencesBack;
}

int32_t MP_STDCALL ValidatorHost::writePinValue(int32_t pinIndex, int32_t size, const void* data, int32_t) noexcept
{
    if (!noteCall("writePinValue"))
        return gmpi::MpResultFail;
    // Counts attempts: a write refused below for its size or its missing bytes is included.
    ++writes;
    // Must come before the cast to size_t further down, which would turn a negative count into a
    // huge length.
    if (size < 0)
    {
        fault("writePinValue(" + std::to_string(pinIndex) + ") with the byte count " + std::to_string(size));
        return gmpi::MpResultFail;
    }
    // A count of 0 with a null pointer is accepted as an empty value.
    if (size > 0 && !data)
    {
        fault("writePinValue(" + std::to_string(pinIndex) + ", " + std::to_string(size) + " bytes) with no bytes");
        return gmpi::MpResultFail;
    }
    // Every byte is read: a value that is not where the module says faults here.
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(size));
    // The listing is built only while tracing, because it can be as long as the value itself.
    if (trace.on())
        trace.line("host: writePinValue(" + std::to_string(pinIndex) + ", " + tracedBytes(bytes, trace.full()) + ")");
    values.sent(pinIndex, bytes, calls.current());
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorHost::resolveResourcePath(const char* fileName, const char* resourceType,
                                                      gmpi::IString*) noexcept
{
    if (!noteCall("resolveResourcePath"))
        return gmpi::MpResultFail;
    checkText("resolveResourcePath", fileName);
    checkText("resolveResourcePath", resourceType);
    // This host has no resources: nothing is written to the string.
    trace.line("host: resolveResourcePath(" + quotedOrNull(fileName) + ", " + quotedOrNull(resourceType) +
               ") -> nothing");
    return gmpi::MpResultFail;
}

// The out-pointer is cleared before the kind is judged, so a refused call leaves null behind. An
// accepted one hands over a picker numbered from 1 in order of asking.
int32_t MP_STDCALL ValidatorHost::newFileDialog(int32_t dialogType, IMpFilePicker** returnFileDialog) noexcept
{
    if (!noteCall("newFileDialog"))
        return gmpi::MpResultFail;
    if (!returnFileDialog)
    {
        fault("newFileDialog with a null out-pointer");
        return gmpi::MpResultFail;
    }
    *returnFileDialog = nullptr;
    if (!isFileDialogKind(dialogType))
    {
        fault("newFileDialog with the kind " + std::to_string(dialogType) + " (0 open, 1 save)");
        return gmpi::MpResultUnsupported;
    }
    // Held by unique_ptr, so the pointer given to the module stays good when the vector grows.
    // Pickers are not removed at their last release, which also keeps the numbers unique.
    pickers.push_back(std::make_unique<ValidatorFilePicker>(*this, dialogType, static_cast<int>(pickers.size() + 1)));
    *returnFileDialog = pickers.back().get();
    trace.line("host: newFileDialog(" + std::to_string(dialogType) + ") -> " + pickers.back()->name());
    return gmpi::MpResultOk;
}

// Copies the text to the end of the guarded buffer, so that reading past its last byte runs into
// the guard. There is one buffer, so each loan overwrites the one before; sealText with the same
// count ends the loan.
const unsigned char* ValidatorHost::lendText(const std::string& text)
{
    // The previous loan left the buffer sealed, and the copy below could not write to it.
    lentTexts.unseal();
    const size_t count = std::min(text.size(), lentTextCapacity);
    unsigned char* data = lentTexts.endingAtGuard(count);
    std::memcpy(data, text.data(), count);
    return data;
}

void ValidatorHost::sealText(size_t count)
{
    // The same limit as in lendText, so that the same start address is worked out again.
    count = std::min(count, lentTextCapacity);
    const unsigned char* data = lentTexts.endingAtGuard(count);
    lentTexts.seal(count);
    calls.lent(data, count);
}

void ValidatorHost::chooseFile(const std::string& path)
{
    chosenPath = path;
    Footprint::handedPath(path);
}

void ValidatorHost::handingPath(const std::string& path)
{
    Footprint::handedPath(path);
    // Only a path that is not empty and is valid UTF-8 is converted and noted as handed over; the
    // conversion to UTF-16 needs valid input.
    if (!path.empty() && !firstInvalidUtf8(path))
        values.handed(littleEndianBytes(utf16FromUtf8(path)), true);
}

void ValidatorHost::completePending(int32_t result)
{
    // By index, not by iterator: a handler may ask for a new dialog, and the growing vector would
    // invalidate iterators. The size is read again each round, so a dialog on a picker added
    // meanwhile is completed in the same pass.
    for (size_t i = 0; i < pickers.size(); ++i) // the module may ask for more dialogs meanwhile
        if (pickers[i]->hasPending() && pickers[i]->references() > 0)
            pickers[i]->complete(result);
}

size_t ValidatorHost::pendingCompletions() const
{
    size_t pending = 0;
    // The same condition as in completePending; a change to one has to be made to the other, or
    // the count will not match what gets completed.
    for (const auto& picker : pickers)
        pending += picker->hasPending() && picker->references() > 0;
    return pending;
}

void ValidatorHost::checkPickersReleased()
{
    for (const auto& picker : pickers)
        if (picker->references() > 0)
            fault("the " + picker->name() + " still holds " + std::to_string(picker->references()) +
                  (picker->references() == 1 ? " reference" : " references") + " after its object was released");
}

std::vector<std::string> ValidatorHost::takeFaults()
{
    // Locked because noteCall can record a fault from a thread of the module while the host's
    // thread collects them. The swap leaves the list empty for the next round.
    std::lock_guard<std::mutex> lock(faultsLock);
    std::vector<std::string> taken;
    taken.swap(faults);
    return taken;
}

void ValidatorHost::checkCompletionHandler(gmpi_gui::ICompletionCallback* handler)
{
    // Once per handler address, so a module that shows many dialogs with one handler is questioned
    // a single time.
    if (!handlersChecked.insert(handler).second)
        return;
    // The handler is an object of the module: one identity, refusals leave out null.
    void* out = nullptr;
    const int32_t answer = calls.result("ICompletionCallback.queryInterface(ICompletionCallback)", [&] {
        return handler->queryInterface(gmpi_gui::MP_IID_COMPLETION_CALLBACK, &out);
    });
    if (answer != gmpi::MpResultOk || out != static_cast<void*>(handler))
        fault("the completion handler answered queryInterface(ICompletionCallback) with " + resultText(answer) +
              " and " + pointerText(out) + " instead of MpResultOk and itself");
    // A query that succeeds hands out a reference; giving it back leaves the handler's count as it
    // was before the question.
    if (answer == gmpi::MpResultOk && out)
        calls.count("ICompletionCallback.release", [&] { return static_cast<gmpi::IMpUnknown*>(out)->release(); });
    gmpi::MpGuid unknown = gmpi_gui::MP_IID_COMPLETION_CALLBACK;
    // Flipping the lowest bit of the last byte gives an identifier that differs from a real one in
    // that bit alone, which catches a handler that compares only part of it.
    unknown.data4[7] ^= 0x01;
    // Starts as something other than null, so a handler that refuses but leaves the out-pointer
    // untouched is noticed by the test below.
    out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));
    const int32_t refused = calls.result("ICompletionCallback.queryInterface(a near miss)",
                                         [&] { return handler->queryInterface(unknown, &out); });
    if (refused != gmpi::MpResultUnsupported || out)
        fault("the completion handler answered an identifier it does not have with " + resultText(refused) + " and " +
              pointerText(out) + " instead of MpResultUnsupported and null");
}

ValidatorFilePicker::ValidatorFilePicker(ValidatorHost& host, int32_t kind, int number)
    : host(host), label(std::string(fileDialogKindName(kind)) + " dialog #" + std::to_string(number))
{
}

// True when the picker may act on the call. A count of zero or less means the module has already
// given back its last reference; the object still exists, so this can be told as a fault.
bool ValidatorFilePicker::usable(const char* operation)
{
    if (!host.noteCall(operation))
        return false;
    if (count > 0)
        return true;
    host.fault(std::string(operation) + " on the " + label + " after its last release");
    return false;
}

int32_t MP_STDCALL ValidatorFilePicker::queryInterface(const gmpi::MpGuid& iid, void** returnInterface) noexcept
{
    if (!usable("IMpFilePicker.queryInterface"))
        return gmpi::MpResultFail;
    const int32_t answer = queryFileDialog(*this, iid, returnInterface);
    // Counts a reference only when the query succeeded, so a refused one leaves nothing for the
    // module to release.
    if (answer == gmpi::MpResultOk)
        ++count;
    return answer;
}

int32_t MP_STDCALL ValidatorFilePicker::addRef() noexcept
{
    usable("IMpFilePicker.addRef");
    return ++count;
}

int32_t MP_STDCALL ValidatorFilePicker::release() noexcept
{
    // Does not go through usable: one release too many has its own message. The count then stays
    // below zero, and later calls are reported as coming after the last release.
    if (!host.noteCall("IMpFilePicker.release"))
        return count;
    --count;
    if (count < 0)
    {
        host.fault("the " + label + " was released once more than it was handed out");
        return count;
    }
    host.tracer().line("host: " + label + " released, " + std::to_string(count) + " left");
    // The host's reference to a waiting handler has to go back now, since completePending passes
    // over pickers without references. That handler is not notified.
    if (count == 0)
        dropPending("the dialog is gone");
    return count;
}

int32_t MP_STDCALL ValidatorFilePicker::addFileType(const char* extension, const char* description) noexcept
{
    if (!usable("addFileType"))
        return gmpi::MpResultFail;
    if (!extension || !description)
        host.fault("addFileType on the " + label + " with a null text");
    host.checkText("addFileType on the " + label, extension);
    host.checkText("addFileType on the " + label, description);
    host.tracer().line("host: " + label + " addFileType(" + quotedOrNull(extension) + ", " +
                       quotedOrNull(description) + ")");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorFilePicker::presetFileName(const char* fileName) noexcept
{
    if (!usable("presetFileName"))
        return gmpi::MpResultFail;
    if (!fileName)
        host.fault("presetFileName on the " + label + " with a null text");
    host.checkText("presetFileName on the " + label, fileName);
    host.tracer().line("host: " + label + " presetFileName(" + quotedOrNull(fileName) + ")");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorFilePicker::presetFolder(const char* folder) noexcept
{
    if (!usable("presetFolder"))
        return gmpi::MpResultFail;
    if (!folder)
        host.fault("presetFolder on the " + label + " with a null text");
    host.checkText("presetFolder on the " + label, folder);
    host.tracer().line("host: " + label + " presetFolder(" + quotedOrNull(folder) + ")");
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorFilePicker::showDialog(gmpi_gui::ICompletionCallback* completion) noexcept
{
    if (!usable("showDialog"))
        return gmpi::MpResultFail;
    if (!completion)
    {
        host.fault("showDialog on the " + label + " with no completion handler");
        return gmpi::MpResultFail;
    }
    // A fault, but the dialog is still shown, so the module's own handling of the completion is
    // exercised as well.
    if (shown)
        host.fault("showDialog a second time on the " + label +
                   " (a picker shows one dialog; another dialog takes a new picker)");
    shown = true;
    ModuleCalls& calls = host.moduleCalls();
    host.checkCompletionHandler(completion);
    // The host keeps the handler beyond this call only with a reference of its own.
    dropPending("the dialog is shown again");
    calls.count("ICompletionCallback.addRef", [&] { return completion->addRef(); });
    switch (host.currentAnswer())
    {
    case DialogAnswer::Later:
        host.tracer().line("host: " + label + " shown; it completes later");
        // The reference taken above stays with pending until complete or dropPending gives it
        // back.
        pending = completion;
        return gmpi::MpResultOk;
    case DialogAnswer::CancelInside:
    case DialogAnswer::ConfirmInside:
        break;
    }
    const int32_t result = host.currentAnswer() == DialogAnswer::ConfirmInside ? gmpi::MpResultOk : gmpi::MpResultFail;
    host.tracer().line("host: " + label + " shown; completes at once with " + std::to_string(result));
    // True during the notification of a confirmed dialog only. getChosenPath gives the path while
    // it is set and an empty text at other times, so a cancelled dialog yields no path.
    offeringPath = result == gmpi::MpResultOk;
    calls.plain("ICompletionCallback.notifyCompletion(" + std::to_string(result) + ")",
                [&] { completion->notifyCompletion(result); });
    offeringPath = false;
    calls.count("ICompletionCallback.release", [&] { return completion->release(); });
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorFilePicker::getChosenPath(gmpi::IString* returnPath) noexcept
{
    if (!usable("getChosenPath"))
        return gmpi::MpResultFail;
    if (!returnPath)
    {
        host.fault("getChosenPath on the " + label + " with no string");
        return gmpi::MpResultFail;
    }
    const std::string path = offeringPath ? host.chosen() : std::string();
    host.handingPath(path);
    // Lent as pin values are: ending at an inaccessible page, unreadable
    // once setBytes returned.
    const unsigned char* bytes = host.lendText(path);
    host.moduleCalls().result("IString.setBytes(" + quotedText(path) + ")", [&] {
        return returnPath->setBytes(bytes, static_cast<int32_t>(path.size()));
    });
    host.sealText(path.size());
    return gmpi::MpResultOk;
}

void ValidatorFilePicker::complete(int32_t result)
{
    gmpi_gui::ICompletionCallback* handler = pending;
    // Cleared before the notification because the handler may release the picker or show it again
    // from inside. dropPending would then find the same handler still waiting and release it a
    // second time.
    pending = nullptr;
    if (!handler)
        return;
    ModuleCalls& calls = host.moduleCalls();
    host.tracer().line("host: " + label + " completes later with " + std::to_string(result));
    offeringPath = result == gmpi::MpResultOk;
    calls.plain("ICompletionCallback.notifyCompletion(" + std::to_string(result) + ") after showDialog returned",
                [&] { handler->notifyCompletion(result); });
    offeringPath = false;
    calls.count("ICompletionCallback.release", [&] { return handler->release(); });
}

void ValidatorFilePicker::dropPending(const char* why)
{
    if (!pending)
        return;
    gmpi_gui::ICompletionCallback* handler = pending;
    // Cleared before the release for the same reason as in complete: the module's code runs inside
    // that call and may come back to this picker.
    pending = nullptr;
    host.moduleCalls().count(std::string("ICompletionCallback.release (") + why + ")",
                             [&] { return handler->release(); });
}
// The rectangle is not looked at and nothing is drawn; the call matters for its thread and its
// moment, which noteCall checks.
int32_t MP_STDCALL ValidatorHost::invalidateRect(const MpRect*) noexcept
{
    if (!noteCall("invalidateRect"))
        return gmpi::MpResultFail;
    trace.line("host: invalidateRect");
    return gmpi::MpResultOk;
}

// Answers from the flag that setCapture and releaseCapture set. It is no counter: two setCapture
// calls are undone by one releaseCapture, and a release without a capture is accepted.
int32_t MP_STDCALL ValidatorHost::getCapture(int32_t* isCaptured) noexcept
{
    if (!noteCall("getCapture"))
        return gmpi::MpResultFail;
    if (!isCaptured)
    {
        fault("getCapture with a null out-pointer");
        return gmpi::MpResultFail;
    }
    *isCaptured = captured ? 1 : 0;
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorHost::setCapture() noexcept
{
    if (!noteCall("setCapture"))
        return gmpi::MpResultFail;
    captured = true;
    return gmpi::MpResultOk;
}

int32_t MP_STDCALL ValidatorHost::releaseCapture() noexcept
{
    if (!noteCall("releaseCapture"))
        return gmpi::MpResultFail;
    captured = false;
    return gmpi::MpResultOk;
}
} // namespace module_host::validate
