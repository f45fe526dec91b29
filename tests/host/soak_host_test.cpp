// A long run of what a host does with the module, checking that memory does
// not grow: one TextFileGui kept for the whole run, and a short-lived one per
// round, driven through the loaded module's tables with pin traffic, loads
// and saves, dialogs that confirm, cancel, complete later or are replaced
// while open, hosts without dialogs, interface queries and reference
// counting. A few hundred thousand host calls in all.
//
// The heap in use is taken after a warm-up and again at the end; anything
// the module keeps per call, per dialog or per object would show as growth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <mpsdk/interfaces/Factory.h>
#include <mpsdk/interfaces/Interfaces.h>
#include "support/HeapInUse.h"
#include "support/LoadedModuleTest.h"
#include "support/ScriptedHost.h"
#include "support/TableCall.h"
#include "support/TextFileGuiLayout.h"
#include "support/TempFolder.h"

namespace
{
using testing_host::callAt;
using namespace testing_host::text_file_gui_layout;
using testing_host::DialogScript;
using testing_host::rawBool;
using testing_host::rawInt;
using testing_host::rawText;
using testing_host::ScriptedHost;
using testing_host::utf8Of;

// Rounds of about fifty host calls each. Under the sanitizers each call
// costs several times more, so the run is shorter there; it still spans
// hundreds of dialogs and objects after the warm-up.
#if defined(__SANITIZE_ADDRESS__)
constexpr int rounds = 2000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int rounds = 2000;
#else
constexpr int rounds = 6000;
#endif
#else
constexpr int rounds = 6000;
#endif
constexpr int warmUpRounds = 200;

// Drives one GUI object by table position and counts the calls.
class Driver
{
public:
    Driver(void* object, int64_t& counter) : ui(object), calls(counter) {}

    void deliver(int32_t pin, const std::vector<uint8_t>& bytes)
    {
        calls += 2;
        testing_host::deliverPinValue(ui, pin, bytes);
    }

    void pressAndRelease(int32_t button)
    {
        deliver(button, rawBool(true));
        deliver(button, rawBool(false));
    }

    int32_t attach(gmpi::IMpUnknown* host)
    {
        ++calls;
        return callAt<int32_t>(ui, attachHostAt, host);
    }

    int32_t addRef()
    {
        ++calls;
        return callAt<int32_t>(ui, addRefAt);
    }

    int32_t release()
    {
        ++calls;
        return callAt<int32_t>(ui, releaseAt);
    }

    int32_t query(const gmpi::MpGuid& iid, void** answered)
    {
        ++calls;
        return callAt<int32_t>(ui, queryInterfaceAt, &iid, answered);
    }

private:
    void* ui;
    int64_t& calls;
};

class SoakHost : public testing_host::LoadedModuleTest
{
protected:
    void SetUp() override
    {
        LoadedModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        withoutDialogs.offersDialogProvider = false;
        testing_host::writeBytes(folder / "a.txt", "first file \xC3\xA9\n");
        testing_host::writeBytes(folder / "c.txt", "third file \xE2\x82\xAC\n");
    }

    void* create()
    {
        ++calls;
        return createTextFileGui();
    }

    // One round on the long-lived object, then a short-lived object.
    void round(Driver& gui, int number)
    {
        const std::string a = utf8Of(folder / "a.txt");
        const std::string b = utf8Of(folder / "b.txt");
        const std::string c = utf8Of(folder / "c.txt");

        gui.deliver(textPin, rawText(number % 2 ? u"odd round \u00E9" : u"even round \u20AC"));
        gui.deliver(fileNamePin, rawText(number % 2 ? (folder / "a.txt").u16string() : (folder / "c.txt").u16string()));
        gui.deliver(loadTriggerPin, rawInt(number)); // reads the file named

        host.dialogs.script(DialogScript::confirm(number % 2 ? a : c));
        gui.pressAndRelease(openButtonPin); // reads the chosen file
        host.dialogs.script(DialogScript::confirm(b));
        gui.pressAndRelease(saveButtonPin); // writes it
        host.dialogs.script(DialogScript::cancel());
        gui.pressAndRelease(number % 2 ? openButtonPin : saveButtonPin);

        // A dialog that completes after the button's callback returned.
        host.dialogs.script(DialogScript::hold());
        gui.pressAndRelease(openButtonPin);
        ++calls;
        host.dialogs.lastPicker().confirm(a);

        // A dialog replaced while open by another one; the first completes
        // late (the module has let it go), the second normally.
        host.dialogs.script(DialogScript::hold());
        gui.pressAndRelease(openButtonPin);
        testing_host::ScriptedFilePicker& first = host.dialogs.lastPicker();
        host.dialogs.script(DialogScript::hold());
        gui.pressAndRelease(saveButtonPin);
        testing_host::ScriptedFilePicker& second = host.dialogs.lastPicker();
        calls += 2;
        first.complete(gmpi::MpResultFail);
        second.confirm(b);

        // A host that offers no dialogs, then the full one again.
        EXPECT_EQ(gui.attach(&withoutDialogs), gmpi::MpResultOk);
        gui.pressAndRelease(openButtonPin);
        EXPECT_EQ(gui.attach(&host), gmpi::MpResultOk);

        void* answered = nullptr;
        EXPECT_EQ(gui.query(gmpi::MP_IID_GUI_PLUGIN2, &answered), gmpi::MpResultOk);
        EXPECT_EQ(gui.release(), 1);
        EXPECT_EQ(gui.addRef(), 2);
        EXPECT_EQ(gui.release(), 1);

        // A short-lived object with a dialog still open when it ends.
        Driver brief(create(), calls);
        EXPECT_EQ(brief.attach(&host), gmpi::MpResultOk);
        brief.deliver(textPin, rawText(u"brief"));
        host.dialogs.script(DialogScript::hold());
        brief.pressAndRelease(saveButtonPin);
        EXPECT_EQ(brief.release(), 0);
        // The host closes that dialog without completing it: its object is gone.
        host.dialogs.lastPicker().abandon();

        forgetFinishedDialogs();
    }

    // The host's own records would grow with the run: drop what is done.
    void forgetFinishedDialogs()
    {
        host.clearWrites();
        host.resourceLookups.clear();
        withoutDialogs.clearWrites();
        for (const auto& picker : host.dialogs.pickers())
        {
            ASSERT_GE(picker->references(), 0);
            ASSERT_FALSE(picker->record().usedAfterRelease);
        }
        host.dialogs.forgetFinished();
    }

    ScriptedHost host;
    ScriptedHost withoutDialogs;
    testing_host::TempFolder folder{testing_host::TempFolder::inMemoryWherePossible()};
    int64_t calls = 0;
};

TEST_F(SoakHost, MemoryDoesNotGrowOverManyHostCalls)
{
    Driver gui(create(), calls);
    ASSERT_EQ(gui.attach(&host), gmpi::MpResultOk);

    for (int number = 0; number < warmUpRounds; ++number)
        round(gui, number);
    ASSERT_FALSE(HasFailure());
    const testing_host::HeapMeasure before = testing_host::heapInUse();
    const int64_t callsBefore = calls;

    for (int number = warmUpRounds; number < rounds && !HasFailure(); ++number)
        round(gui, number);
    const testing_host::HeapMeasure after = testing_host::heapInUse();

    EXPECT_GE(calls - callsBefore, rounds < 6000 ? 60000 : 250000);
    // An exact count allows for no more than a handful of allocations the
    // standard library keeps; pages of private memory get more room.
    const size_t allowed = after.exact ? 16 * 1024 : 4 * 1024 * 1024;
    const size_t grown = after.bytes > before.bytes ? after.bytes - before.bytes : 0;
    EXPECT_LE(grown, allowed) << "heap in use grew from " << before.bytes << " to " << after.bytes << " bytes over "
                              << (calls - callsBefore) << " host calls";

    EXPECT_EQ(gui.release(), 0);
    for (const auto& picker : host.dialogs.pickers())
        EXPECT_EQ(picker->references(), 0);
}
} // namespace
