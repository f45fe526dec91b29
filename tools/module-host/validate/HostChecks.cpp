// The host hand-over: hosts that lack the host interfaces or misreport them,
// a null host, a second host; the host is borrowed and never released more
// often than the module took it.

#include <cstring>
#include <fstream>
#include <vector>

#include "ClassSession.h"
#include "IsolatedRun.h"
#include "HostKit.h"
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
// A little pin traffic at the low indices: values of each kind, updates and
// button presses. Every answer must be a result code.
void exercise(GuiUnderTest& gui, Check& check, const std::string& when)
{
    GuardedBytes guarded(64);
    const std::vector<std::string> values{std::string(1, '\1'), std::string(1, '\0'), std::string("\1\0\0\0", 4),
                                          std::string("v\0a\0l\0", 6), std::string()};
    for (int32_t index = -1; index < 16; ++index)
        for (const std::string& value : values)
        {
            unsigned char* data = guarded.endingAtGuard(value.size());
            std::memcpy(data, value.data(), value.size());
            const int32_t stored = gui.receivePinValue(index, 0, static_cast<int32_t>(value.size()), data);
            const int32_t updated = gui.onPinUpdate(index, 0);
            check.expectTrue(when + ": receivePinValue(" + std::to_string(index) + ")", isResultCode(stored),
                             "a result code", std::to_string(stored));
            check.expectTrue(when + ": onPinUpdate(" + std::to_string(index) + ")", isResultCode(updated),
                             "a result code", std::to_string(updated));
        }
}

void finish(Check& check, GuiUnderTest& gui, std::vector<ValidatorHost*> hosts)
{
    check.expect("the last release", gui.releaseAll(), 0);
    for (ValidatorHost* host : hosts)
    {
        host->objectAlive(false);
        host->checkPickersReleased();
        host->reportTo(check);
    }
}

// A new object of the class, or nothing (with the check skipped).
std::unique_ptr<GuiUnderTest> newObject(GroupContext& context, ClassSession& session, Check& check)
{
    if (skipWithout(check, session))
        return nullptr;
    int32_t answer = 0;
    gmpi::IMpUnknown* object = session.create(answer);
    if (!object)
    {
        check.skip("the class cannot be created: " + resultText(answer) + " (see the factory group)");
        return nullptr;
    }
    auto gui = std::make_unique<GuiUnderTest>(object, context.calls);
    if (gui->generation() == GuiUnderTest::Generation::None)
    {
        check.skip("the object answers no GUI interface, so no host is handed over");
        return nullptr;
    }
    return gui;
}
} // namespace

void runHostChecks(GroupContext& context)
{
    ModuleCalls& calls = context.calls;
    Trace& trace = context.trace;
    ClassSession session(context);

    {
        Check check(context.checks, "no-host-interface");
        HostShape shape;
        shape.uiHost2 = shape.uiHost = shape.dialogProvider = shape.compositedHost = shape.windowHosts = false;
        ValidatorHost lacking(calls, trace, shape);
        if (auto gui = newObject(context, session, check))
        {
            const int32_t answer = gui->attachHost(lacking.asUnknown());
            if (gui->generation() == GuiUnderTest::Generation::Second)
                check.expectResult("attachHost", answer, gmpi::MpResultUnsupported);
            else
                check.expectTrue("attachHost", answer != gmpi::MpResultOk, "a refusal", resultText(answer));
            exercise(*gui, check, "after the refusal");
            finish(check, *gui, {&lacking, &session.host()});
        }
    }
    {
        Check check(context.checks, "ok-but-nothing");
        HostShape shape;
        shape.uiHost2 = shape.uiHost = shape.dialogProvider = shape.compositedHost = shape.windowHosts = false;
        shape.query = HostShape::Query::OkWithoutPointer;
        ValidatorHost liar(calls, trace, shape);
        if (auto gui = newObject(context, session, check))
        {
            const int32_t answer = gui->attachHost(liar.asUnknown());
            if (gui->generation() == GuiUnderTest::Generation::Second)
                check.expectResult("attachHost", answer, gmpi::MpResultUnsupported);
            exercise(*gui, check, "after the refusal");
            finish(check, *gui, {&liar, &session.host()});
        }
    }
    if (context.options.level >= 2)
    {
        Check check(context.checks, "unsupported-but-given");
        HostShape shape;
        shape.query = HostShape::Query::UnsupportedWithPointer;
        ValidatorHost odd(calls, trace, shape);
        if (auto gui = newObject(context, session, check))
        {
            const int32_t answer = gui->attachHost(odd.asUnknown());
            if (gui->generation() == GuiUnderTest::Generation::Second)
                check.expectResult("attachHost (only the pointer decides)", answer, gmpi::MpResultOk);
            exercise(*gui, check, "after the hand-over");
            finish(check, *gui, {&odd, &session.host()});
        }
    }
    {
        Check check(context.checks, "null-host");
        if (auto gui = newObject(context, session, check))
        {
            const int32_t answer = gui->attachHost(nullptr);
            check.expectTrue("attachHost(null)", isResultCode(answer), "a result code", std::to_string(answer));
            exercise(*gui, check, "after a null host");
            finish(check, *gui, {&session.host()});
        }
    }
    {
        Check check(context.checks, "second-host");
        ValidatorHost first(calls, trace), second(calls, trace);
        if (auto gui = newObject(context, session, check))
        {
            check.expectResult("attachHost(first host)", gui->attachHost(first.asUnknown()), gmpi::MpResultOk);
            check.expectResult("attachHost(second host)", gui->attachHost(second.asUnknown()), gmpi::MpResultOk);
            // Values are provoked before where they went is judged: pin
            // values, button presses, and dialogs confirmed with a file.
            const std::string chosen = fullPathOf("validate-chosen.txt");
            std::ofstream(pathFromUtf8(chosen), std::ios::binary) << "chosen by module-host validate\n";
            for (ValidatorHost* host : {&first, &second})
            {
                host->chooseFile(chosen);
                host->answerDialogs(DialogAnswer::ConfirmInside);
            }
            const int writesBefore = first.pinWrites();
            exercise(*gui, check, "after the second hand-over");
            check.expect("values sent to the first host after the second hand-over", first.pinWrites() - writesBefore,
                         0);
            const bool provoked = second.pinWrites() > 0 || first.pinWrites() > writesBefore;
            finish(check, *gui, {&first, &second, &session.host()});
            if (!provoked && !check.failed())
                check.skip("nothing the validator drives (pin values, button presses, confirmed dialogs) made the "
                           "object send a value, so where its values go after a second hand-over is untested");
        }
    }
    {
        Check check(context.checks, "same-host-twice");
        ValidatorHost host(calls, trace);
        if (auto gui = newObject(context, session, check))
        {
            gui->attachHost(host.asUnknown());
            gui->attachHost(host.asUnknown());
            exercise(*gui, check, "after two hand-overs");
            finish(check, *gui, {&host, &session.host()});
        }
    }
}
} // namespace module_host::validate
