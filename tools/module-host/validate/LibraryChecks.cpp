// The library: it loads, exports MP_GetFactory (and nothing else), and hands
// out one factory on every call.

#include <cstdint>

#include "CheckGroups.h"
#include "LibraryExports.h"
#include "ModuleUnderTest.h"

namespace module_host::validate
{
void runLibraryChecks(GroupContext& context)
{
    ModuleCalls& calls = context.calls;
    LoadedModule module(context.modulePath, calls);
    {
        Check check(context.checks, "loads");
        if (!module.loaded())
            check.fail("the loader refused it: " + module.loadError());
    }
    if (!module.loaded())
        return;
    {
        Check check(context.checks, "exports-entry");
        if (!module.entry())
            check.fail("no export of that name");
    }
    {
        Check check(context.checks, "exports-only-entry");
        const auto names = exportedNames(context.modulePath);
        if (!names)
            check.skip("the file is neither ELF nor PE");
        else
        {
            std::string others;
            for (const std::string& name : *names)
                if (name != "MP_GetFactory")
                    others += (others.empty() ? "" : ", ") + name;
            if (!others.empty())
            {
                const std::string detail = "it also exports " + others;
                if (context.options.level >= 2)
                    check.fail(detail + " (a warning at --level 1)");
                else
                    check.warn(detail);
            }
        }
    }
    if (!module.entry())
        return;

    void* first = nullptr;
    {
        Check check(context.checks, "entry-answers");
        void* out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));
        const int32_t answer = calls.result("MP_GetFactory", [&] { return module.entry()(&out); });
        check.expectResult("the answer", answer, gmpi::MpResultOk);
        if (answer == gmpi::MpResultOk && !out)
            check.fail("the answer was MpResultOk with a null object");
        if (answer != gmpi::MpResultOk && out)
            check.fail("a refusal left " + pointerText(out) + " in out instead of null");
        if (answer == gmpi::MpResultOk && out)
            first = out;
    }
    if (!first)
        return;
    auto* factory = static_cast<gmpi::IMpUnknown*>(first);
    {
        Check check(context.checks, "same-factory");
        const int rounds = context.options.level >= 2 ? 5 : 2;
        for (int i = 0; i < rounds; ++i)
        {
            void* again = nullptr;
            const int32_t answer = calls.result("MP_GetFactory", [&] { return module.entry()(&again); });
            check.expectResult("call " + std::to_string(i + 2), answer, gmpi::MpResultOk);
            check.expectTrue("call " + std::to_string(i + 2), again == first, pointerText(first), pointerText(again));
            if (again)
                calls.count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(again)->release(); });
        }
    }
    {
        Check check(context.checks, "factory-identity");
        void* self = nullptr;
        const int32_t answer = calls.result("factory.queryInterface(IMpUnknown)",
                                            [&] { return factory->queryInterface(gmpi::MP_IID_UNKNOWN, &self); });
        check.expectResult("queryInterface(IMpUnknown)", answer, gmpi::MpResultOk);
        check.expectTrue("queryInterface(IMpUnknown)", self == first, pointerText(first), pointerText(self));
        if (self)
            calls.count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(self)->release(); });
    }
    calls.count("factory.release", [&] { return factory->release(); });
}
} // namespace module_host::validate
