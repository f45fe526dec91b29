// The library: it loads, exports MP_GetFactory (and nothing else), and hands
// out one factory on every call.

#include <cstdint>

#include "CheckBodies.h"
#include "CheckGroups.h"
#include "LibraryExports.h"
#include "ModuleUnderTest.h"

namespace module_host::validate
{
namespace
{
// What the library checks share: constructing it loads the module, and the checks then pass the
// entry point and the first factory pointer along through it. Every check below reaches it by
// casting its GroupRun back to LibraryRun.
struct LibraryRun final : GroupRun
{
    explicit LibraryRun(GroupContext& context)
        : GroupRun(context, "library"), module(context.modulePath, context.calls)
    {
    }

    LibraryUnderTest module;
    // Set only when the answer was MpResultOk with a non-null pointer. It carries one reference,
    // held until runLibraryChecks gives it back.
    void* first = nullptr; // the factory of the first MP_GetFactory call
};
} // namespace

namespace library_checks
{
AfterCheck loads(GroupRun& run, Check& check)
{
    LibraryUnderTest& module = run.as<LibraryRun>().module;
    if (!module.loaded())
        check.fail("the loader refused it: " + module.loadError());
    // Without a loaded library there is no entry point to ask for, so the group stops here.
    return module.loaded() ? AfterCheck::Next : AfterCheck::EndGroup;
}

AfterCheck exportsEntry(GroupRun& run, Check& check)
{
    if (!run.as<LibraryRun>().module.entry())
        check.fail("no export of that name");
    // A missing entry does not end the group yet: exportsOnlyEntry can still list what the file
    // exports, and ends it afterwards.
    return AfterCheck::Next;
}

AfterCheck exportsOnlyEntry(GroupRun& run, Check& check)
{
    const auto names = exportedNames(run.context.modulePath);
    if (!names)
        check.skip("the file is neither ELF nor PE");
    else
    {
        // Joins the extra names with commas, so exports MP_GetFactory, Foo and Bar give "Foo,
        // Bar".
        std::string others;
        for (const std::string& name : *names)
            if (name != "MP_GetFactory")
                others += (others.empty() ? "" : ", ") + name;
        if (!others.empty())
        {
            const std::string detail = "it also exports " + others;
            if (run.context.options.level >= 2)
                check.fail(detail + " (a warning at --level 1)");
            else
                check.warn(detail);
        }
    }
    // The checks after this one call through entry(), so it must not be null from here on.
    return run.as<LibraryRun>().module.entry() ? AfterCheck::Next : AfterCheck::EndGroup;
}

AfterCheck entryAnswers(GroupRun& run, Check& check)
{
    LibraryRun& library = run.as<LibraryRun>();
    // Starts non-null so that a refusal which leaves out untouched can be told from one that sets
    // it to null.
    void* out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));
    const int32_t answer = run.context.calls.result("MP_GetFactory", [&] { return library.module.entry()(&out); });
    check.expectResult("the answer", answer, gmpi::MpResultOk);
    if (answer == gmpi::MpResultOk && !out)
        check.fail("the answer was MpResultOk with a null object");
    if (answer != gmpi::MpResultOk && out)
        check.fail("a refusal left " + pointerText(out) + " in out instead of null");
    if (answer == gmpi::MpResultOk && out)
        library.first = out;
    return library.first ? AfterCheck::Next : AfterCheck::EndGroup;
}

AfterCheck sameFactory(GroupRun& run, Check& check)
{
    LibraryRun& library = run.as<LibraryRun>();
    ModuleCalls& calls = run.context.calls;
    // Two more calls at level 1, five from level 2. The first call was made in entryAnswers, so i
    // = 0 is reported as "call 2".
    const int rounds = run.context.options.level >= 2 ? 5 : 2;
    for (int i = 0; i < rounds; ++i)
    {
        void* again = nullptr;
        const int32_t answer = calls.result("MP_GetFactory", [&] { return library.module.entry()(&again); });
        check.expectResult("call " + std::to_string(i + 2), answer, gmpi::MpResultOk);
        check.expectTrue("call " + std::to_string(i + 2), again == library.first, pointerText(library.first),
                         pointerText(again));
        // Gives back the reference that came with this answer, whether or not the pointer matched,
        // so only the one kept in first remains.
        if (again)
            calls.count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(again)->release(); });
    }
    return AfterCheck::Next;
}

AfterCheck factoryIdentity(GroupRun& run, Check& check)
{
    LibraryRun& library = run.as<LibraryRun>();
    ModuleCalls& calls = run.context.calls;
    auto* factory = static_cast<gmpi::IMpUnknown*>(library.first);
    void* self = nullptr;
    const int32_t answer = calls.result("factory.queryInterface(IMpUnknown)",
                                        [&] { return factory->queryInterface(gmpi::MP_IID_UNKNOWN, &self); });
    check.expectResult("queryInterface(IMpUnknown)", answer, gmpi::MpResultOk);
    check.expectTrue("queryInterface(IMpUnknown)", self == library.first, pointerText(library.first),
                     pointerText(self));
    // The query added a reference of its own; releasing it leaves the count as the check found it.
    if (self)
        calls.count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(self)->release(); });
    return AfterCheck::Next;
}
} // namespace library_checks

void runLibraryChecks(GroupContext& context)
{
    LibraryRun run(context);
    if (!runCheckTable(run))
        return;
    // Gives back the reference kept by entryAnswers. It has to wait until the table is done,
    // because sameFactory and factoryIdentity compare with this pointer or call through it, and it
    // happens while run still holds the library.
    auto* factory = static_cast<gmpi::IMpUnknown*>(run.first);
    context.calls.count("factory.release", [&] { return factory->release(); });
}
} // namespace module_host::validate
