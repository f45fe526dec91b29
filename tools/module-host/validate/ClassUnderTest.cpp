/*
 * Loads the module, finds its factory and makes objects of the class under test, with one
 * validator host shared by them all. The constructor ends either with a factory or with a reason
 * in problem, so a caller asks reachable() or skipWithout before it creates anything.
 * createAttached builds on create: it wraps the new object, then hands it the host.
 */
#include "ClassUnderTest.h"

namespace module_host::validate
{
ClassUnderTest::ClassUnderTest(GroupContext& context, HostShape shape)
    : context(context),
      validatorHost(context.calls, context.trace, shape),
      module(context.modulePath, context.calls)
{
    if (!module.loaded() || !module.entry())
    {
        problem = "the library does not load or exports no MP_GetFactory (see the library group)";
        return;
    }
    try
    {
        factoryUnderTest = factoryOf(module, context.calls);
    }
    catch (const EscapedException&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        problem = std::string("no factory: ") + error.what();
        return;
    }
    if (!factoryUnderTest->factory())
    {
        // reachable() tests only this pointer, so a factory without a usable interface must not
        // stay in it.
        factoryUnderTest.reset();
        problem = "the factory answers neither IMpFactory nor IMpFactory2 (see the factory group)";
    }
}

ClassUnderTest::~ClassUnderTest()
{
    // The factory goes while module is still a live member.
    factoryUnderTest.reset();
}

gmpi::IMpUnknown* ClassUnderTest::create(int32_t& answer)
{
    gmpi::IMpUnknown* object = nullptr;
    // Both factoryUnderTest and classId must be set here: they are dereferenced without a test.
    answer = factoryUnderTest->createPreferred(*context.options.classId, context.options.subType, validatorHost.asUnknown(),
                                      object);
    // An object that comes with a failing answer is released here, so the caller gets null. An Ok
    // answer without an object gives null too: test the pointer, not the answer.
    if (answer != gmpi::MpResultOk && object)
    {
        context.calls.count("object.release", [&] { return object->release(); });
        object = nullptr;
    }
    return answer == gmpi::MpResultOk ? object : nullptr;
}

std::unique_ptr<GuiUnderTest> ClassUnderTest::createAttached(std::string& why)
{
    int32_t answer = 0;
    gmpi::IMpUnknown* object = create(answer);
    if (!object)
    {
        why = "the class cannot be created: " + resultText(answer) + " (see the factory group)";
        return nullptr;
    }
    auto gui = guiOf(object, context.calls);
    if (gui->generation() == GuiUnderTest::Generation::None)
    {
        why = "the object answers neither IMpUserInterface2B nor IMpUserInterface";
        return nullptr;
    }
    // Told before attachHost, since the object may call the host from inside it.
    validatorHost.objectAlive(true);
    // Second generation: its own attachHost; first: IMpLegacyInitialization's, as a host may call it.
    const int32_t attached = gui->attachHost(validatorHost.asUnknown());
    if (attached != gmpi::MpResultOk)
    {
        why = "the object refused the validator's host, which answers IMpUiHost2, IMpUiHost and "
              "IMpDialogProvider: attachHost answered " + resultText(attached);
        return nullptr;
    }
    return gui;
}

bool skipWithout(Check& check, ClassUnderTest& tested)
{
    if (tested.reachable())
        return false;
    check.skip(tested.whyUnreachable());
    return true;
}
} // namespace module_host::validate
