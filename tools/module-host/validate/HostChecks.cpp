// The host hand-over: hosts that lack the host interfaces or misreport them,
// a null host, a second host; the host is borrowed and never released more
// often than the module took it.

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
// A little pin traffic at the low indices: values of each kind, updates and
// button presses. Every answer must be a result code.
void exercise(GuiUnderTest& gui, Check& check, ModuleCalls& calls, const std::string& when)
{
    // One lender serves the whole sweep, so values from many rounds pass through the same object.
    PinValueLender lender(calls, 64);
    // The lengths are given explicitly because the bytes hold zeros: built from the bare literal,
    // "\1\0\0\0" would end after its first byte instead of being four bytes long. The last value
    // has no bytes at all.
    const std::vector<std::string> values{std::string(1, '\1'), std::string(1, '\0'), std::string("\1\0\0\0", 4),
                                          std::string("v\0a\0l\0", 6), std::string()};
    // From -1 to 15, so the sweep starts with an index below the valid range. 17 indices times 5
    // values make 85 rounds, each with two judged answers. The class is not asked how many pins it
    // has, so a refusal is as good as a success.
    for (int32_t index = -1; index < 16; ++index)
        for (const std::string& value : values)
        {
            const int32_t stored = lender.lend(gui, index, 0, value);
            const int32_t updated = gui.onPinUpdate(index, 0);
            check.expectTrue(when + ": receivePinValue(" + std::to_string(index) + ")", isResultCode(stored),
                             "a result code", std::to_string(stored));
            check.expectTrue(when + ": onPinUpdate(" + std::to_string(index) + ")", isResultCode(updated),
                             "a result code", std::to_string(updated));
        }
}

// Ends a check in a fixed order: the object goes first, then each host is judged on what remained.
// The hosts are borrowed pointers and must outlive this call.
void finish(Check& check, GuiUnderTest& gui, std::vector<ValidatorHost*> hosts)
{
    check.expect("the last release", gui.releaseAll(), 0);
    for (ValidatorHost* host : hosts)
    {
        // Comes after releaseAll, so that the picker check and the report that follow see a host
        // whose object is gone.
        host->objectAlive(false);
        host->checkPickersReleased();
        host->reportTo(check);
    }
}

// What the checks of this group share. They receive it as a GroupRun and turn it back with
// as<HostRun>() to reach newHost, newObject and tested.
struct HostRun final : GroupRun
{
    explicit HostRun(GroupContext& context) : GroupRun(context, "host"), tested(context) {}

    // A host of the given shape, as the checks hand one over.
    ValidatorHost newHost(HostShape shape = {}) { return ValidatorHost(context.calls, context.trace, shape); }

    // A new object of the class, or nothing (with the check skipped).
    std::unique_ptr<GuiUnderTest> newObject(Check& check)
    {
        // A null answer means the check has already been marked as skipped, so callers just pass
        // over their block and go on to the next check.
        if (skipWithout(check, tested))
            return nullptr;
        int32_t answer = 0;
        gmpi::IMpUnknown* object = tested.create(answer);
        if (!object)
        {
            check.skip("the class cannot be created: " + resultText(answer) + " (see the factory group)");
            return nullptr;
        }
        auto gui = guiOf(object, context.calls);
        if (gui->generation() == GuiUnderTest::Generation::None)
        {
            check.skip("the object answers no GUI interface, so no host is handed over");
            return nullptr;
        }
        return gui;
    }

    // One for the whole run: each check makes its object from it and passes its host to finish
    // beside its own hosts.
    ClassUnderTest tested;
};
} // namespace

namespace host_checks
{
bool strictHostChecked(GroupRun& run)
{
    return run.context.options.level >= 2;
}

AfterCheck noHostInterface(GroupRun& run, Check& check)
{
    HostRun& hosts = run.as<HostRun>();
    HostShape shape;
    shape.uiHost2 = shape.uiHost = shape.dialogProvider = shape.compositedHost = shape.windowHosts = false;
    // Declared outside the if, so it is destroyed after the object that may still hold it.
    ValidatorHost lacking = hosts.newHost(shape);
    if (auto gui = hosts.newObject(check))
    {
        const int32_t answer = gui->attachHost(lacking.asUnknown());
        // The second generation must answer exactly MpResultUnsupported; for another generation
        // any answer but MpResultOk counts as a refusal.
        if (gui->generation() == GuiUnderTest::Generation::Second)
            check.expectResult("attachHost", answer, gmpi::MpResultUnsupported);
        else
            check.expectTrue("attachHost", answer != gmpi::MpResultOk, "a refusal", resultText(answer));
        exercise(*gui, check, run.context.calls, "after the refusal");
        finish(check, *gui, {&lacking, &hosts.tested.host()});
    }
    return AfterCheck::Next;
}

AfterCheck okButNothing(GroupRun& run, Check& check)
{
    HostRun& hosts = run.as<HostRun>();
    HostShape shape;
    shape.uiHost2 = shape.uiHost = shape.dialogProvider = shape.compositedHost = shape.windowHosts = false;
    // A module that trusts the result code alone would go on to use a pointer it never got.
    shape.query = HostShape::Query::OkWithoutPointer;
    ValidatorHost liar = hosts.newHost(shape);
    if (auto gui = hosts.newObject(check))
    {
        const int32_t answer = gui->attachHost(liar.asUnknown());
        // For another generation the answer is not judged here; the traffic and the release below
        // still are.
        if (gui->generation() == GuiUnderTest::Generation::Second)
            check.expectResult("attachHost", answer, gmpi::MpResultUnsupported);
        exercise(*gui, check, run.context.calls, "after the refusal");
        finish(check, *gui, {&liar, &hosts.tested.host()});
    }
    return AfterCheck::Next;
}

AfterCheck unsupportedButGiven(GroupRun& run, Check& check)
{
    HostRun& hosts = run.as<HostRun>();
    HostShape shape;
    // The reverse case: the interfaces stay as a default shape has them, but the query's code says
    // unsupported while a pointer is given.
    shape.query = HostShape::Query::UnsupportedWithPointer;
    ValidatorHost odd = hosts.newHost(shape);
    if (auto gui = hosts.newObject(check))
    {
        const int32_t answer = gui->attachHost(odd.asUnknown());
        if (gui->generation() == GuiUnderTest::Generation::Second)
            check.expectResult("attachHost (only the pointer decides)", answer, gmpi::MpResultOk);
        exercise(*gui, check, run.context.calls, "after the hand-over");
        finish(check, *gui, {&odd, &hosts.tested.host()});
    }
    return AfterCheck::Next;
}

AfterCheck nullHost(GroupRun& run, Check& check)
{
    HostRun& hosts = run.as<HostRun>();
    if (auto gui = hosts.newObject(check))
    {
        const int32_t answer = gui->attachHost(nullptr);
        // Accepting and refusing null both pass, as long as the answer is a result code.
        check.expectTrue("attachHost(null)", isResultCode(answer), "a result code", std::to_string(answer));
        exercise(*gui, check, run.context.calls, "after a null host");
        finish(check, *gui, {&hosts.tested.host()});
    }
    return AfterCheck::Next;
}

AfterCheck secondHost(GroupRun& run, Check& check)
{
    HostRun& hosts = run.as<HostRun>();
    ValidatorHost first = hosts.newHost(), second = hosts.newHost();
    if (auto gui = hosts.newObject(check))
    {
        check.expectResult("attachHost(first host)", gui->attachHost(first.asUnknown()), gmpi::MpResultOk);
        check.expectResult("attachHost(second host)", gui->attachHost(second.asUnknown()), gmpi::MpResultOk);
        // Values are provoked before where they went is judged: pin
        // values, button presses, and dialogs confirmed with a file.
        const std::string chosen = fullPathOf("validate-chosen.txt");
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before a dialog can name it.
        std::ofstream(pathFromUtf8(chosen), std::ios::binary) << "chosen by module-host validate\n";
        for (ValidatorHost* host : {&first, &second})
        {
            host->chooseFile(chosen);
            host->answerDialogs(DialogAnswer::ConfirmInside);
        }
        // Counted after both hand-overs, so what the first host got earlier is allowed: 3 before
        // and 3 after gives 0, 3 before and 5 after gives 2 and fails.
        const int writesBefore = first.pinWrites();
        exercise(*gui, check, run.context.calls, "after the second hand-over");
        check.expect("values sent to the first host after the second hand-over", first.pinWrites() - writesBefore,
                     0);
        // Read before finish, so a value sent only during the release does not count as provoked.
        const bool provoked = second.pinWrites() > 0 || first.pinWrites() > writesBefore;
        finish(check, *gui, {&first, &second, &hosts.tested.host()});
        // Asked after finish, so a failure found there or earlier is not covered by a skip.
        if (!provoked && !check.failed())
            check.skip("nothing the validator drives (pin values, button presses, confirmed dialogs) made the "
                       "object send a value, so where its values go after a second hand-over is untested");
    }
    return AfterCheck::Next;
}

AfterCheck sameHostTwice(GroupRun& run, Check& check)
{
    HostRun& hosts = run.as<HostRun>();
    ValidatorHost host = hosts.newHost();
    if (auto gui = hosts.newObject(check))
    {
        // Neither answer is judged; what counts is that the object still works and that the
        // references balance when finish releases it.
        gui->attachHost(host.asUnknown());
        gui->attachHost(host.asUnknown());
        exercise(*gui, check, run.context.calls, "after two hand-overs");
        finish(check, *gui, {&host, &hosts.tested.host()});
    }
    return AfterCheck::Next;
}
} // namespace host_checks

void runHostChecks(GroupContext& context)
{
    HostRun run(context);
    runCheckTable(run);
}
} // namespace module_host::validate
