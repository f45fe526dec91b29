// Unload: every object released ends at 0, the library then unloads, and it
// loads and works again; no call reaches the host once its objects are gone.

#include <filesystem>

#include "CheckBodies.h"
#include "ClassUnderTest.h"
#include "IsolatedRun.h"

namespace module_host::validate
{
namespace
{
// Loads the library, creates and releases objects (with --class), answers
// what the last releases answered in a check.
void useOnce(GroupContext& context, Check& check, int objects)
{
    ModuleCalls& calls = context.calls;
    ClassUnderTest tested(context);
    if (!tested.reachable())
    {
        check.fail(tested.whyUnreachable());
        return;
    }
    if (!context.options.classId)
        return;
    for (int i = 0; i < objects; ++i)
    {
        std::string why;
        auto gui = tested.createAttached(why);
        if (!gui)
        {
            // Not a GUI object: created and released all the same.
            int32_t answer = 0;
            gmpi::IMpUnknown* object = tested.create(answer);
            if (!object)
            {
                check.fail("creation answered " + resultText(answer));
                return;
            }
            check.expect("the last release of object " + std::to_string(i + 1),
                         calls.count("object.release", [&] { return object->release(); }), 0);
            continue;
        }
        check.expect("the last release of object " + std::to_string(i + 1), gui->releaseAll(), 0);
        tested.host().objectAlive(false);
        tested.host().checkPickersReleased();
    }
    tested.host().reportTo(check);
}
} // namespace

namespace unload_checks
{
AfterCheck releasedObjects(GroupRun& run, Check& check)
{
    GroupContext& context = run.context;
    useOnce(context, check, context.options.level >= 3 ? 20 : 3);
    if (!context.options.classId && !check.failed())
        check.note("no class named: the factory only");
    return AfterCheck::Next;
}

AfterCheck unloads(GroupRun& run, Check& check)
{
    if (libraryStillLoaded(run.context.modulePath))
        check.fail("it is still loaded after its last reference was given back and it was closed "
                   "(something keeps it in memory)");
    return AfterCheck::Next;
}

AfterCheck loadsAgain(GroupRun& run, Check& check)
{
    useOnce(run.context, check, 1);
    if (libraryStillLoaded(run.context.modulePath))
        check.fail("still loaded after the second unload");
    return AfterCheck::Next;
}
} // namespace unload_checks

void runUnloadChecks(GroupContext& context)
{
    GroupRun run(context, "unload");
    runCheckTable(run);
}
} // namespace module_host::validate
