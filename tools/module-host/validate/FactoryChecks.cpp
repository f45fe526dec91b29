// The factory: its identifiers answered and near misses refused, its counts,
// getSdkInfo at every capacity with guard units around the buffer, and
// creation of unknown classes refused cleanly.

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "CheckBodies.h"
#include "CheckGroups.h"
#include <mpsdk/interfaces/Description.h>
#include <mpsdk/interfaces/Diagnostics.h>
#include "KnownInterfaces.h"
#include "ModuleUnderTest.h"
#include "NearMisses.h"
#include "ValidatorHost.h"

namespace module_host::validate
{
namespace
{
// Loads one module, gets its factory, and runs the group's checks through runCheckTable.
// FactoryRun holds the state the checks share: the library, the factory obtained from it, and the
// host passed to createInstance. The functions in factory_checks receive a plain GroupRun, cast it
// back with as<FactoryRun>(), record results on their Check, and return whether the group goes on
// or ends. Most of them call factory() untested, so unreachable() has to be ruled out first, and
// interfaces() ends the group when there is no IMpFactory to call. Objects handed out along the
// way are released at once, so one check's leftovers don't disturb the next.
constexpr char16_t guardUnit = 0xA5A5;
constexpr char16_t fillUnit = 0x5A5A;
constexpr int guardCount = 8;      // units checked on either side of the buffer
constexpr int spareAfter = 256;    // more room after them, so an overrun stays in memory the validator owns
// Planted in out before a call that must refuse, so an out left untouched can be told from one set
// to null. It points at no object and must never be released or dereferenced.
void* const sentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));

// The longest text is "0x" with four digits and the terminator, 7 chars, so 8 are enough for any
// unit: guardUnit gives "0xA5A5".
std::string hex16(char16_t unit)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(unit));
    return text;
}

// otherInterfaces() leaves these out of its refusals, since answering them is correct for a
// factory.
bool isFactoryIdentifier(const gmpi::MpGuid& id)
{
    return id == gmpi::MP_IID_UNKNOWN || id == gmpi::MP_IID_FACTORY || id == gmpi::MP_IID_FACTORY2;
}

// Identifiers a factory may answer or refuse: its optional diagnostics and
// description.
bool isOptionalFactoryIdentifier(const gmpi::MpGuid& id)
{
    return id == gmpi::MP_IID_MODULE_DIAGNOSTICS || id == gmpi::MP_IID_MODULE_DIAGNOSTICS2 ||
           id == gmpi::MP_IID_MODULE_DESCRIPTION;
}

// Level 2 puts 27, 28 and 29 around the point where sdkText() turns a missing terminator from a
// strict remark into a failure. Level 3 and above take every capacity from 0 to 64 plus 256, 66 in
// all. Capacity 0 is in every list, to see that nothing is written when there is no room.
std::vector<int32_t> capacities(int level)
{
    if (level <= 1)
        return {0, 1, 5, 256};
    if (level == 2)
        return {0, 1, 2, 5, 16, 27, 28, 29, 256};
    std::vector<int32_t> all;
    for (int32_t capacity = 0; capacity <= 64; ++capacity)
        all.push_back(capacity);
    all.push_back(256);
    return all;
}

// Class identifiers one step away from the given one.
std::vector<std::u16string> classNearMisses(const std::u16string& id)
{
    // The id must hold at least one unit, because back() and front() are taken from it below.
    // "Gain" gives the empty id, "Gaio", "Fain", "Gain " with a trailing space, "Gai" and "gain".
    std::vector<std::u16string> misses{u""};
    std::u16string changed = id;
    // Flipping the lowest bit changes exactly one unit and keeps the length, so a factory that
    // compares only lengths or a prefix is caught: 'n' (0x6E) becomes 'o' (0x6F).
    changed.back() = static_cast<char16_t>(changed.back() ^ 1);
    misses.push_back(changed);
    changed = id;
    changed.front() = static_cast<char16_t>(changed.front() ^ 1);
    misses.push_back(changed);
    misses.push_back(id + u" ");
    // Cutting a one-unit id would only repeat the empty id already in the list.
    if (id.size() > 1)
        misses.push_back(id.substr(0, id.size() - 1));
    for (size_t i = 0; i < id.size(); ++i)
    {
        const char16_t unit = id[i];
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'))
        {
            changed = id;
            // Bit 0x20 is the whole difference between upper and lower case in ASCII. One changed
            // letter is enough to expose a comparison that ignores case, so the loop stops at the
            // first.
            changed[i] = static_cast<char16_t>(unit ^ 0x20);
            misses.push_back(changed);
            break;
        }
    }
    return misses;
}
struct FactoryRun final : GroupRun
{
    explicit FactoryRun(GroupContext& context)
        : GroupRun(context, "factory"), module(context.modulePath, context.calls), host(context.calls, context.trace)
    {
        // Without a loaded library and its entry point factoryUnderTest stays null, which is what
        // unreachable() tests.
        if (module.loaded() && module.entry())
            factoryUnderTest = factoryOf(module, context.calls);
    }

    // Dereferences without a test, so call it only once unreachable() has returned false.
    FactoryUnderTest& factory() { return *factoryUnderTest; }

    // Members are destroyed in reverse order, so the host and the factory go before the library
    // they were used with. Keep module declared ahead of factoryUnderTest, which is also built
    // from it.
    LibraryUnderTest module;
    std::unique_ptr<FactoryUnderTest> factoryUnderTest; // when the library loads and exports MP_GetFactory
    ValidatorHost host;                               // handed to createInstance
};

// Fails the check unless the factory refuses the identifier with out null.
void expectRefusal(FactoryRun& run, Check& check, const gmpi::MpGuid& id, const std::string& name)
{
    ModuleCalls& calls = run.context.calls;
    gmpi::IMpUnknown* entry = run.factory().entryObject();
    void* out = sentinel;
    const int32_t answer =
        calls.result("factory.queryInterface(" + name + ")", [&] { return entry->queryInterface(id, &out); });
    check.expectResult(name, answer, gmpi::MpResultUnsupported);
    check.expectTrue(name + ": out", out == nullptr, "null", pointerText(out));
    // A factory that wrongly answers has handed out a reference. Giving it back keeps the
    // factory's count balanced for the checks that follow.
    if (answer == gmpi::MpResultOk && out && out != sentinel)
        calls.count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(out)->release(); });
}

// Fails the check unless both creation calls refuse the class with out null.
void expectNoClass(FactoryRun& run, Check& check, const std::u16string& id, int32_t subType)
{
    ModuleCalls& calls = run.context.calls;
    FactoryUnderTest& factory = run.factory();
    const std::string what = quoted16(id) + " sub-type " + std::to_string(subType);
    // IMpFactory2 is optional here: without it only createInstance is tried.
    if (factory.factory2())
    {
        void* out = sentinel;
        const int32_t answer =
            calls.result("createInstance2(" + quoted16(id) + ", " + std::to_string(subType) + ")",
                         [&] { return factory.factory2()->createInstance2(id.c_str(), subType, &out); });
        check.expectResult("createInstance2 of " + what, answer, gmpi::MpResultUnsupported);
        check.expectTrue("createInstance2 of " + what + ": out", out == nullptr, "null", pointerText(out));
        // Any pointer other than null and the sentinel is taken for an object and released,
        // whatever the answer was, so a wrongly created one doesn't outlive the check.
        if (out && out != sentinel)
            calls.count("object.release", [&] { return static_cast<gmpi::IMpUnknown*>(out)->release(); });
    }
    void* out = sentinel;
    const int32_t answer =
        calls.result("createInstance(" + quoted16(id) + ", " + std::to_string(subType) + ", host)", [&] {
            return factory.factory()->createInstance(id.c_str(), subType, run.host.asUnknown(), &out);
        });
    check.expectResult("createInstance of " + what, answer, gmpi::MpResultUnsupported);
    check.expectTrue("createInstance of " + what + ": out", out == nullptr, "null", pointerText(out));
    if (out && out != sentinel)
        calls.count("object.release", [&] { return static_cast<gmpi::IMpUnknown*>(out)->release(); });
}
} // namespace

namespace factory_checks
{
bool unreachable(GroupRun& run)
{
    return !run.as<FactoryRun>().factoryUnderTest;
}

// creates() dereferences options.classId without testing it, so it may run only when this holds.
bool classNamed(GroupRun& run)
{
    return run.context.options.classId.has_value();
}

// Reports the skip without looking at the run, so it belongs only where unreachable() is true.
// Ending the group keeps the later checks from dereferencing a null factory.
AfterCheck reachable(GroupRun&, Check& check)
{
    check.skip("the library does not load or exports no MP_GetFactory (see the library group)");
    return AfterCheck::EndGroup;
}

AfterCheck interfaces(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    FactoryUnderTest& factory = run.as<FactoryRun>().factory();
    gmpi::IMpUnknown* entry = factory.entryObject();
    if (!factory.factory())
        check.fail("queryInterface(IMpFactory): expected MpResultOk and the factory, actual a refusal");
    std::vector<gmpi::IMpUnknown*> answered;
    if (factory.answersFactory())
        answered.push_back(factory.factory());
    if (factory.factory2())
        answered.push_back(factory.factory2());
    if (factory.factory2() && !factory.answersFactory())
        check.fail("it answers IMpFactory2 but not IMpFactory, which IMpFactory2 extends");
    // Object identity: asking any interface of an object for IMpUnknown must give the same
    // pointer, here the entry object's. Two different pointers would make one factory look like
    // two objects.
    for (gmpi::IMpUnknown* pointer : answered)
    {
        void* back = nullptr;
        const int32_t answer = calls.result("IMpFactory.queryInterface(IMpUnknown)", [&] {
            return pointer->queryInterface(gmpi::MP_IID_UNKNOWN, &back);
        });
        check.expectResult("queryInterface(IMpUnknown) through a factory interface", answer, gmpi::MpResultOk);
        check.expectTrue("the pointer it answers", back == entry, pointerText(entry), pointerText(back));
        // A successful query took a reference, returned here even when the pointer was the wrong
        // one.
        if (back)
            calls.count("factory.release", [&] { return static_cast<gmpi::IMpUnknown*>(back)->release(); });
    }
    // The later checks call methods on factory() without a null test, so the group can't go on
    // without it.
    return factory.factory() ? AfterCheck::Next : AfterCheck::EndGroup;
}

AfterCheck nearMisses(GroupRun& run, Check& check)
{
    // The validate:: prefix is needed because this function's own name hides the generator of the
    // same name.
    for (const gmpi::MpGuid* id : {&gmpi::MP_IID_UNKNOWN, &gmpi::MP_IID_FACTORY, &gmpi::MP_IID_FACTORY2})
        for (const gmpi::MpGuid& miss : validate::nearMisses(*id, run.context.options.level))
            expectRefusal(run.as<FactoryRun>(), check, miss, registryForm(miss));
    return AfterCheck::Next;
}

AfterCheck otherInterfaces(GroupRun& run, Check& check)
{
    for (const KnownInterface& known : knownInterfaces())
        if (!isFactoryIdentifier(*known.id) && !isOptionalFactoryIdentifier(*known.id))
            expectRefusal(run.as<FactoryRun>(), check, *known.id, known.name);
    // Seeding from the options makes the generator repeat its sequence for the same seed, so a
    // failing identifier can be met again.
    std::mt19937 random(run.context.options.seed);
    for (int i = 0; i < (run.context.options.level >= 3 ? 200 : 20); ++i)
    {
        const gmpi::MpGuid id = randomIdentifier(random);
        // A random identifier the factory may answer is dropped, not replaced, so 20 or 200 is the
        // upper bound of those tried.
        if (!isFactoryIdentifier(id) && !isOptionalFactoryIdentifier(id))
            expectRefusal(run.as<FactoryRun>(), check, id, registryForm(id));
    }
    return AfterCheck::Next;
}

AfterCheck counts(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    gmpi::IMpUnknown* entry = run.as<FactoryRun>().factory().entryObject();
    // All references are taken before the first is released. From a count of 1, three rounds climb
    // to 4 and come back through 3, 2 and 1. Only the floor of 1 is tested, not exact values,
    // because further references to the factory may be held meanwhile.
    const int rounds = run.context.options.level >= 2 ? 100 : 3;
    for (int i = 0; i < rounds; ++i)
        calls.count("factory.addRef", [&] { return entry->addRef(); });
    for (int i = 0; i < rounds; ++i)
    {
        const int32_t left = calls.count("factory.release", [&] { return entry->release(); });
        if (left < 1)
            check.fail("release " + std::to_string(i + 1) + " of " + std::to_string(rounds) +
                       " taken: expected a count of at least 1 while MP_GetFactory's reference is held, actual " +
                       std::to_string(left));
    }
    return AfterCheck::Next;
}

AfterCheck version(GroupRun& run, Check& check)
{
    FactoryUnderTest& factory = run.as<FactoryRun>().factory();
    // Starts at a value no factory should report, so one that never writes the version fails the
    // comparison too. The call's answer isn't judged here.
    int32_t answered = -12345;
    std::vector<char16_t> text(256, fillUnit);
    run.context.calls.result("getSdkInfo(version, 256, text)",
                             [&] { return factory.factory()->getSdkInfo(&answered, 256, text.data()); });
    check.expect("the version", answered, 30800);
    return AfterCheck::Next;
}

AfterCheck sdkText(GroupRun& run, Check& check)
{
    FactoryUnderTest& factory = run.as<FactoryRun>().factory();
    for (const int32_t capacity : capacities(run.context.options.level))
    {
        // Layout: 8 guard units, the capacity, 8 guard units, then the spare room. For capacity 5
        // that is 277 units, with guards at 0 to 7 and 13 to 20 and the text at 8 to 12. For
        // capacity 0 the rear guards begin at the text pointer itself, so even a lone terminator
        // shows.
        std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 2 * guardCount + spareAfter, fillUnit);
        for (int i = 0; i < guardCount; ++i)
        {
            buffer[static_cast<size_t>(i)] = guardUnit;
            buffer[static_cast<size_t>(guardCount + capacity + i)] = guardUnit;
        }
        char16_t* text = buffer.data() + guardCount;
        int32_t version = 0;
        const int32_t answer =
            run.context.calls.result("getSdkInfo(version, " + std::to_string(capacity) + ", text)",
                                     [&] { return factory.factory()->getSdkInfo(&version, capacity, text); });
        const std::string at = "capacity " + std::to_string(capacity);
        // Guard units are numbered outwards from the buffer: for capacity 5, unit 1 is index 7 in
        // front and index 13 behind. The number in a message thus tells how far a write strayed.
        for (int i = 0; i < guardCount; ++i)
        {
            const char16_t before = buffer[static_cast<size_t>(guardCount - 1 - i)];
            const char16_t after = buffer[static_cast<size_t>(guardCount + capacity + i)];
            check.expectTrue(at + ": the guard unit " + std::to_string(i + 1) + " before the buffer",
                             before == guardUnit, hex16(guardUnit), hex16(before));
            check.expectTrue(at + ": the guard unit " + std::to_string(i + 1) + " after the buffer",
                             after == guardUnit, hex16(guardUnit), hex16(after));
        }
        check.expectTrue(at + ": the answer", isResultCode(answer), "a result code", resultText(answer));
        // A refusal with a proper result code passes at any capacity; only MpResultOk promises a
        // text. Capacity 0 has no unit in which a terminator could stand.
        if (answer == gmpi::MpResultOk && capacity > 0)
        {
            // fillUnit isn't zero, so a buffer the factory never wrote to counts as unterminated.
            bool terminated = false;
            for (int32_t i = 0; i < capacity && !terminated; ++i)
                terminated = text[i] == 0;
            // Below 28 units the build text and its terminator cannot
            // fit: the interface allows a cut text then, so a careful
            // host terminates it itself.
            const std::string unterminated = at + ": MpResultOk with a text that has no terminator within the capacity";
            if (!terminated && capacity < 28)
                check.strict(unterminated + " (allowed below 28; a strict host expects one)");
            else if (!terminated)
                check.fail(unterminated);
        }
    }
    return AfterCheck::Next;
}

// Creation of classes the factory does not have.
AfterCheck unknownClasses(GroupRun& run, Check& check)
{
    const ValidateOptions& options = run.context.options;
    const int32_t subType = options.subType;
    // Used when no class is named. A named class replaces both with its near misses, which are
    // harder to refuse and still include the empty id.
    std::vector<std::u16string> ids{u"", u"Validator-No Such Class"};
    if (options.classId)
        ids = classNearMisses(*options.classId);
    for (const std::u16string& id : ids)
        expectNoClass(run.as<FactoryRun>(), check, id, subType);
    // The class exists, so here the sub-type alone must cause the refusal. The sub-type given in
    // the options is passed over, since creates() expects it to succeed.
    if (options.classId)
        for (const int32_t other : {INT32_MIN, -2, 1000, INT32_MAX})
            if (other != subType)
                expectNoClass(run.as<FactoryRun>(), check, *options.classId, other);
    return AfterCheck::Next;
}

AfterCheck creates(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    FactoryUnderTest& factory = run.as<FactoryRun>().factory();
    ValidatorHost& host = run.as<FactoryRun>().host;
    const std::u16string& id = *run.context.options.classId;
    const int32_t subType = run.context.options.subType;
    const int rounds = run.context.options.level >= 2 ? 20 : 1;
    for (int i = 0; i < rounds; ++i)
    {
        // Each round creates once without a host, possible only through IMpFactory2, and once with
        // the host through createInstance.
        for (const bool withHost : {false, true})
        {
            if (!withHost && !factory.factory2())
                continue;
            gmpi::IMpUnknown* object = nullptr;
            const int32_t answer = withHost ? factory.createInstance(id, subType, host.asUnknown(), object)
                                            : factory.createPreferred(id, subType, nullptr, object);
            const std::string how = withHost ? "createInstance" : "createInstance2";
            check.expectResult(how, answer, gmpi::MpResultOk);
            // Passes when the answer wasn't MpResultOk, so a refusal is reported once, by the line
            // above, and this one catches only success without an object.
            check.expectTrue(how + ": out", answer != gmpi::MpResultOk || object, "an object", "null");
            if (object)
            {
                // The creator holds the only reference to a new object, so its release must reach
                // 0. A higher count means something kept a reference and the object would leak.
                const int32_t left = calls.count("object.release", [&] { return object->release(); });
                check.expect(how + ": the creator's release of a new object", left, 0);
            }
        }
    }
    // The one host serves all rounds, so its findings are reported after the last object is gone.
    host.reportTo(check);
    return AfterCheck::Next;
}

// Fails the check with every registration the module says it refused (after
// any objects were made: their constructors register the pins).
AfterCheck registrations(GroupRun& run, Check& check)
{
    const FactoryUnderTest& factory = run.as<FactoryRun>().factory();
    // Diagnostics are optional for a factory, so their absence is a note and not a failure.
    if (!factory.diagnostics().available())
    {
        check.note("it answers no diagnostics");
        return AfterCheck::Next;
    }
    const std::vector<std::string> problems = factory.diagnostics().registrationProblems();
    if (problems.empty())
        return AfterCheck::Next;
    // All problems go into a single failure: "a" and "b" read "the module refused 2 registrations:
    // a; b".
    std::string listed;
    for (const std::string& problem : problems)
        listed += (listed.empty() ? "" : "; ") + problem;
    check.fail("the module refused " + std::to_string(problems.size()) +
               (problems.size() == 1 ? " registration: " : " registrations: ") + listed);
    return AfterCheck::Next;
}
} // namespace factory_checks

void runFactoryChecks(GroupContext& context)
{
    // Lives until the table has run, so the library and factory serve every check and are let go
    // on return.
    FactoryRun run(context);
    runCheckTable(run);
}
} // namespace module_host::validate
