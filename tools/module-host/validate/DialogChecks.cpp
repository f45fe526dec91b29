// Dialogs, where the module asks for them: the pins that make it ask are
// found first (a button press, a changed number); then each is fired with a
// host that confirms or cancels inside showDialog or later, fired again while
// a dialog is open, and the object destroyed with a dialog open. Every file
// picker must come back exactly once and never be used after that; the
// completion handler must answer its queries as every object does.

#include <memory>
#include <fstream>
#include <vector>

#include "CheckBodies.h"
#include "ClassUnderTest.h"
#include "HostKit.h"
#include "PinValueLender.h"
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
struct Trigger
{
    int32_t index;
    bool press; // a button press and release; otherwise a changed int
    std::string name() const
    {
        return (press ? "a press of pin " : "a new number at pin ") + std::to_string(index);
    }
};

void deliver(PinValueLender& lender, GuiUnderTest& gui, int32_t index, const std::string& bytes)
{
    lender.lend(gui, index, 0, bytes);
    gui.onPinUpdate(index, 0);
}

// Fires the trigger; answers the bytes delivered last.
std::string fire(PinValueLender& lender, GuiUnderTest& gui, const Trigger& trigger, int32_t& counter)
{
    if (trigger.press)
    {
        deliver(lender, gui, trigger.index, std::string(1, '\1'));
        deliver(lender, gui, trigger.index, std::string(1, '\0'));
        return std::string(1, '\0');
    }
    ++counter;
    const std::string number{static_cast<char>(counter & 0xFF), static_cast<char>((counter >> 8) & 0xFF), 0, 0};
    deliver(lender, gui, trigger.index, number);
    return number;
}

// A new object for the trigger, attached; null (and a failure) when none.
std::unique_ptr<GuiUnderTest> objectFor(Check& check, ClassUnderTest& tested, const Trigger& trigger)
{
    std::string why;
    auto gui = tested.createAttached(why);
    if (!gui)
        check.fail("the object for " + trigger.name() + ": " + why);
    return gui;
}

// Its last release, every picker back, and the rules it broke on the way,
// each line led by label.
void releaseObject(Check& check, ValidatorHost& host, GuiUnderTest& gui, const std::string& label)
{
    check.expect(label + "the last release", gui.releaseAll(), 0);
    host.objectAlive(false);
    host.checkPickersReleased();
    host.reportTo(check, label);
}

struct Scenario
{
    DialogAnswer answer;
    int fires;            // how often the trigger is fired before anything completes
    bool completeLater;   // complete what is pending after the firing
    int32_t laterResult;  // with this result
};

struct DialogRun final : GroupRun
{
    explicit DialogRun(GroupContext& context)
        : GroupRun(context, "dialogs"), tested(context), lender(context.calls, 16)
    {
        const std::string chosen = fullPathOf("validate-chosen.txt");
        tested.host().chooseFile(chosen);
        std::ofstream(pathFromUtf8(chosen), std::ios::binary) << "chosen by module-host validate\n";
    }

    ClassUnderTest tested;
    PinValueLender lender;
    std::vector<Trigger> triggers; // the pins that made the object ask for a dialog
};

// For every trigger, an object of its own with the host answering dialogs
// as told; body works with it, then the object gets its last release (the
// host cancelling whatever is still asked for).
template <typename Body>
AfterCheck onEachTrigger(GroupRun& run, Check& check, DialogAnswer answer, Body body)
{
    ClassUnderTest& tested = run.as<DialogRun>().tested;
    ValidatorHost& host = tested.host();
    for (const Trigger& trigger : run.as<DialogRun>().triggers)
    {
        auto gui = objectFor(check, tested, trigger);
        if (!gui)
            continue;
        host.answerDialogs(answer);
        body(trigger, *gui, host);
        host.answerDialogs(DialogAnswer::CancelInside);
        releaseObject(check, host, *gui, trigger.name() + ": ");
    }
    return AfterCheck::Next;
}

// Fires every trigger as the scenario says.
AfterCheck runScenario(GroupRun& run, Check& check, const Scenario& scenario)
{
    return onEachTrigger(run, check, scenario.answer, [&](const Trigger& trigger, GuiUnderTest& gui,
                                                          ValidatorHost& host) {
        int32_t counter = 1000;
        for (int i = 0; i < scenario.fires; ++i)
        {
            const size_t before = host.dialogsMade();
            fire(run.as<DialogRun>().lender, gui, trigger, counter);
            if (i == 0 && host.dialogsMade() == before)
                check.fail(trigger.name() + " asked for no dialog this time");
        }
        if (scenario.completeLater)
            host.completePending(scenario.laterResult);
        if (scenario.completeLater && host.pendingCompletions() > 0)
            check.fail(trigger.name() + ": a completion asked for another dialog that stays open");
    });
}
} // namespace

namespace dialog_checks
{
AfterCheck asks(GroupRun& run, Check& check)
{
    GroupContext& context = run.context;
    ClassUnderTest& tested = run.as<DialogRun>().tested;
    ValidatorHost& host = tested.host();
    std::vector<Trigger>& triggers = run.as<DialogRun>().triggers;
    PinValueLender& lender = run.as<DialogRun>().lender;
    std::string why;
    auto gui = tested.reachable() ? tested.createAttached(why) : nullptr;
    if (!gui)
    {
        if (!skipWithout(check, tested))
            check.skip(why);
        return AfterCheck::EndGroup;
    }
    host.answerDialogs(DialogAnswer::CancelInside);
    const int32_t highest = context.options.level >= 3 ? 255 : 63;
    int32_t counter = 0;
    std::string found;
    for (int32_t index = 0; index <= highest; ++index)
    {
        if (lender.lend(*gui, index, 0, {}) != gmpi::MpResultOk)
            continue;
        for (const bool press : {true, false})
        {
            const size_t before = host.dialogsMade();
            fire(lender, *gui, Trigger{index, press}, counter);
            if (host.dialogsMade() > before)
            {
                triggers.push_back(Trigger{index, press});
                found += (found.empty() ? "" : "; ") + triggers.back().name();
                break;
            }
        }
    }
    releaseObject(check, host, *gui, "");
    if (triggers.empty())
    {
        check.skip("no button press or number change at pins 0 to " + std::to_string(highest) +
                   " asked for a dialog");
        return AfterCheck::EndGroup;
    }
    check.note(found);
    return AfterCheck::Next;
}

// A dialog belongs to a press, a release or a change: an update that
// brings the same value again, or none, must not open one.
AfterCheck onlyOnAChange(GroupRun& run, Check& check)
{
    return onEachTrigger(run, check, DialogAnswer::CancelInside, [&](const Trigger& trigger, GuiUnderTest& gui,
                                                                     ValidatorHost& host) {
        int32_t counter = 2000;
        PinValueLender& lender = run.as<DialogRun>().lender;
        const std::string last = fire(lender, gui, trigger, counter);
        const std::string update = "onPinUpdate(" + std::to_string(trigger.index) + ", 0)";
        size_t before = host.dialogsMade();
        deliver(lender, gui, trigger.index, last);
        if (host.dialogsMade() > before)
            check.fail(update + " after the same value again (" + std::to_string(last.size()) +
                       " bytes) asked for a dialog: the pin brought no press, release or change");
        before = host.dialogsMade();
        gui.onPinUpdate(trigger.index, 0);
        if (host.dialogsMade() > before)
            check.fail(update + " with no value since the last update asked for a dialog: the pin brought no "
                       "press, release or change");
    });
}

AfterCheck confirmedInside(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::ConfirmInside, 2, false, 0});
}

AfterCheck cancelledInside(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::CancelInside, 2, false, 0});
}

AfterCheck confirmedLater(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::Later, 1, true, gmpi::MpResultOk});
}

AfterCheck cancelledLater(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::Later, 1, true, gmpi::MpResultFail});
}

AfterCheck secondDialog(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::Later, 2, true, gmpi::MpResultOk});
}

AfterCheck destroyedOpen(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::Later, 1, false, 0});
}

AfterCheck destroyedTwo(GroupRun& run, Check& check)
{
    return runScenario(run, check, {DialogAnswer::Later, 2, false, 0});
}
} // namespace dialog_checks

void runDialogChecks(GroupContext& context)
{
    DialogRun run(context);
    runCheckTable(run);
}
} // namespace module_host::validate
