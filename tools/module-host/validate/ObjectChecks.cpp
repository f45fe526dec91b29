// Objects of the class: one identity and one count across every interface
// they answer, refusals that leave out null and the count alone, counts that
// come back to 0, and the reserved operations' fixed codes.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "CheckBodies.h"
#include "ClassUnderTest.h"
#include "KnownInterfaces.h"
#include "NearMisses.h"

namespace module_host::validate
{
namespace
{
// Put into out before a query, so that an out the object never wrote can be told from one it set
// to null. It must never be called through or released.
void* const sentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));

// The object's count, read as addRef's answer minus 1 (the reference is given back).
int32_t countOf(ModuleCalls& calls, gmpi::IMpUnknown* object)
{
    // For an object with one reference, addRef answers 2 and this function returns 1. The release
    // that follows keeps the measurement from changing the count.
    const int32_t raised = calls.count("object.addRef", [&] { return object->addRef(); });
    calls.count("object.release", [&] { return object->release(); });
    return raised - 1;
}

// An interface the object answered and the pointer it gave for it. The pointer holds no reference:
// identity gives that back, so it is usable only while the first object is alive.
struct Answered
{
    KnownInterface known;
    void* pointer;
};

// The state the object checks share. The constructor creates the first object, identity fills
// answered, and the later checks build on both, so identity has to run before any check that calls
// answers() or reads the list.
struct ObjectRun final : GroupRun
{
    explicit ObjectRun(GroupContext& context) : GroupRun(context, "objects"), tested(context)
    {
        object = tested.reachable() ? tested.create(creation) : nullptr;
    }

    // Whether the object answered this identifier in the identity check.
    bool answers(const gmpi::MpGuid& id) const
    {
        // Compares identifiers by value, so any copy of the identifier will do.
        return std::any_of(answered.begin(), answered.end(), [&](const Answered& a) { return *a.known.id == id; });
    }
    bool firstGeneration() const { return answers(gmpi::MP_IID_GUI_PLUGIN); }
    // Either identifier is enough here; oneGeneration judges separately whether both were
    // answered.
    bool secondGeneration() const { return answers(gmpi::MP_IID_GUI_PLUGIN2) || answers(gmpi::MP_IID_GUI_PLUGIN2B); }

    ClassUnderTest tested;
    int32_t creation = 0;               // what creating the first object answered
    gmpi::IMpUnknown* object = nullptr; // the first object, until its last release
    std::vector<Answered> answered;     // what it answers, found by the identity check
};
} // namespace

namespace object_checks
{
bool notCreated(GroupRun& run)
{
    // True both when the class could not be reached and when creating it gave no object; created
    // tells the two apart.
    return !run.as<ObjectRun>().object;
}

AfterCheck created(GroupRun& run, Check& check)
{
    ObjectRun& objects = run.as<ObjectRun>();
    // Reports a failure only if skipWithout has not already dealt with the check.
    if (!skipWithout(check, objects.tested))
        check.fail("creating the class answered " + resultText(objects.creation) +
                   " and no object (see the factory group)");
    // There is no object to call, so the group cannot go on.
    return AfterCheck::EndGroup;
}

// A new object carries just the creator's reference, so addRef must answer 2 and release 1. That
// one reference stays in place for the checks that follow.
AfterCheck newCount(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    gmpi::IMpUnknown* object = run.as<ObjectRun>().object;
    check.expect("addRef", calls.count("object.addRef", [&] { return object->addRef(); }), 2);
    check.expect("release", calls.count("object.release", [&] { return object->release(); }), 1);
    return AfterCheck::Next;
}

// Asks for every known interface and follows the count through each answer. Starting at 1, the
// query makes it 2, addRef through the new pointer 3, and the two releases bring it back to 2 and
// then 1. Each answer must also lead back to the object's own IMpUnknown pointer.
AfterCheck identity(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    gmpi::IMpUnknown* object = run.as<ObjectRun>().object;
    std::vector<Answered>& answered = run.as<ObjectRun>().answered;
    for (const KnownInterface& known : knownInterfaces())
    {
        // Read anew for each interface, so a count that went wrong on one does not make the
        // following ones fail as well.
        const int32_t before = countOf(calls, object);
        void* out = sentinel;
        const int32_t result = calls.result(std::string("object.queryInterface(") + known.name + ")",
                                            [&] { return object->queryInterface(*known.id, &out); });
        const std::string name = known.name;
        if (result != gmpi::MpResultOk)
        {
            // A refusal has two duties: out set to null, and the code MpResultUnsupported. They
            // are checked apart so that each gets its own message.
            check.expectTrue(name + ": a refusal's out", out == nullptr, "null", pointerText(out));
            check.expectResult(name + ": a refusal", result, gmpi::MpResultUnsupported);
            continue;
        }
        // There is no usable pointer despite the success code, so nothing may be called through it
        // and the interface is not added to answered.
        if (!out || out == sentinel)
        {
            check.fail(name + ": MpResultOk with out " + pointerText(out == sentinel ? nullptr : out) +
                       " left unset or null");
            continue;
        }
        // Kept although the query's reference is released at the end of this round. The creator's
        // reference keeps the object alive, so reserved can still call through the pointer.
        answered.push_back({known, out});
        auto* asked = static_cast<gmpi::IMpUnknown*>(out);
        check.expect(name + ": the count after the query", countOf(calls, object), before + 1);
        void* primary = nullptr;
        const int32_t back = calls.result(name + ".queryInterface(IMpUnknown)",
                                          [&] { return asked->queryInterface(gmpi::MP_IID_UNKNOWN, &primary); });
        check.expectResult(name + ": queryInterface(IMpUnknown) through it", back, gmpi::MpResultOk);
        check.expectTrue(name + ": IMpUnknown through it", primary == object, pointerText(object),
                         pointerText(primary));
        // Released through asked and not through primary, which comes to the same only because all
        // interfaces of an object share one count.
        if (primary)
            calls.count(name + ".release", [&] { return asked->release(); });
        const int32_t raised = calls.count(name + ".addRef", [&] { return asked->addRef(); });
        // One more for the query and one for this addRef.
        check.expect(name + ": addRef through it answers the shared count + 1", raised, before + 2);
        calls.count(name + ".release", [&] { return asked->release(); });
        // Gives back the query's reference, so the count must be where it was before the query.
        check.expect(name + ": the count after its release", calls.count(name + ".release", [&] {
            return asked->release();
        }), before);
    }
    // Looks at the first answer only and compares the identifier's address, not its value. It
    // therefore relies on knownInterfaces() listing IMpUnknown ahead of the others, with id
    // pointing at gmpi::MP_IID_UNKNOWN itself.
    if (answered.empty() || !(answered.front().known.id == &gmpi::MP_IID_UNKNOWN))
        check.fail("queryInterface(IMpUnknown): expected MpResultOk and the object, actual a refusal");
    std::string names;
    for (const Answered& one : answered)
        names += (names.empty() ? "" : " ") + std::string(one.known.name);
    check.note("it answers " + names);
    return AfterCheck::Next;
}

// Collects identifiers the object should not know from three sources, then queries each one: known
// interfaces it did not answer in identity, near misses of those it did, and random ones. Each
// must be refused with out set to null and the count unchanged.
AfterCheck refusals(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    const int level = run.context.options.level;
    gmpi::IMpUnknown* object = run.as<ObjectRun>().object;
    const std::vector<Answered>& answered = run.as<ObjectRun>().answered;
    std::vector<std::pair<std::string, gmpi::MpGuid>> refused;
    // Matches by the address of the identifier, which works because answered holds copies of the
    // entries that knownInterfaces() returned.
    for (const KnownInterface& known : knownInterfaces())
        if (std::none_of(answered.begin(), answered.end(), [&](const Answered& a) { return a.known.id == known.id; }))
            refused.emplace_back(known.name, *known.id);
    for (const Answered& one : answered)
        for (const gmpi::MpGuid& miss : nearMisses(*one.known.id, level))
            refused.emplace_back("a near miss of " + std::string(one.known.name) + " " + registryForm(miss), miss);
    // The same seed gives the same identifiers, so a failure can be repeated. Level 1 tries 10 of
    // them, level 2 tries 50 and level 3 tries 500.
    std::mt19937 random(run.context.options.seed);
    for (int i = 0; i < (level >= 3 ? 500 : level == 2 ? 50 : 10); ++i)
    {
        const gmpi::MpGuid id = randomIdentifier(random);
        refused.emplace_back(registryForm(id), id);
    }
    for (const auto& [name, refusedId] : refused)
    {
        const gmpi::MpGuid& id = refusedId; // clang before 16 cannot capture a structured binding
        const int32_t before = countOf(calls, object);
        void* out = sentinel;
        const int32_t result = calls.result("object.queryInterface(" + name + ")",
                                            [&] { return object->queryInterface(id, &out); });
        check.expectResult(name, result, gmpi::MpResultUnsupported);
        check.expectTrue(name + ": out", out == nullptr, "null", pointerText(out));
        // A query that was wrongly granted brought a reference, which is given back so the later
        // counts stay right. In the other cases nothing was handed over that could be released, so
        // the count itself is compared.
        if (result == gmpi::MpResultOk && out && out != sentinel)
            calls.count("object.release", [&] { return static_cast<gmpi::IMpUnknown*>(out)->release(); });
        else
            check.expect(name + ": the count", countOf(calls, object), before);
    }
    return AfterCheck::Next;
}

// Judges only what identity recorded and makes no calls into the module.
AfterCheck oneGeneration(GroupRun& run, Check& check)
{
    const ObjectRun& objects = run.as<ObjectRun>();
    const bool firstGeneration = objects.firstGeneration();
    const bool secondGeneration = objects.secondGeneration();
    if (firstGeneration && secondGeneration)
        check.fail("it answers IMpUserInterface and IMpUserInterface2(B): expected one generation, actual both");
    if (objects.answers(gmpi::MP_IID_GUI_PLUGIN2) != objects.answers(gmpi::MP_IID_GUI_PLUGIN2B))
        check.fail("IMpUserInterface2 and IMpUserInterface2B name one table: expected both answered, actual one");
    // The legacy initialization interface belongs to the first generation and makes no sense
    // without it.
    if (objects.answers(gmpi::MP_IID_LEGACY_INITIALIZATION) && !firstGeneration)
        check.fail("IMpLegacyInitialization without IMpUserInterface");
    if (!firstGeneration && !secondGeneration)
        check.skip("it answers no GUI interface");
    return AfterCheck::Next;
}

// Calls the reserved operations of the one GUI table the object has and compares their fixed
// codes. The first generation answers MpResultOk to all four, the second answers MpResultOk to
// reservedE and MpResultFail to the rest.
AfterCheck reserved(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    const ObjectRun& objects = run.as<ObjectRun>();
    const bool firstGeneration = objects.firstGeneration();
    const bool secondGeneration = objects.secondGeneration();
    if (firstGeneration && secondGeneration)
        check.skip("it answers both GUI generations, so which table it has is unknown (see above)");
    for (const Answered& one : objects.answered)
    {
        // With both generations answered, a call could land on a different operation of the other
        // table, so none is made.
        if (firstGeneration && secondGeneration)
            break;
        if (*one.known.id == gmpi::MP_IID_GUI_PLUGIN2B)
        {
            // The cast from void* is right only because this pointer was the answer to a query for
            // this very identifier. The same holds for the first generation below.
            auto* gui = static_cast<gmpi::IMpUserInterface2B*>(one.pointer);
            // The second round shows that an answer does not change once the operation has been
            // called.
            for (int round = 0; round < 2; ++round)
            {
                check.expectResult("reservedE (position 4)", calls.result("reservedE", [&] { return gui->reservedE(); }), gmpi::MpResultOk);
                check.expectResult("reservedF (position 6)", calls.result("reservedF", [&] { return gui->reservedF(); }), gmpi::MpResultFail);
                check.expectResult("reservedG (position 7)", calls.result("reservedG", [&] { return gui->reservedG(); }), gmpi::MpResultFail);
                check.expectResult("reservedH (position 8)", calls.result("reservedH", [&] { return gui->reservedH(); }), gmpi::MpResultFail);
                check.expectResult("reservedI (position 9)", calls.result("reservedI", [&] { return gui->reservedI(); }), gmpi::MpResultFail);
            }
        }
        if (*one.known.id == gmpi::MP_IID_GUI_PLUGIN)
        {
            auto* gui = static_cast<gmpi::IMpUserInterface*>(one.pointer);
            for (int round = 0; round < 2; ++round)
            {
                check.expectResult("reservedA (position 3)", calls.result("reservedA", [&] { return gui->reservedA(); }), gmpi::MpResultOk);
                check.expectResult("reservedB (position 6)", calls.result("reservedB", [&] { return gui->reservedB(); }), gmpi::MpResultOk);
                check.expectResult("reservedC (position 7)", calls.result("reservedC", [&] { return gui->reservedC(); }), gmpi::MpResultOk);
                check.expectResult("reservedD (position 8)", calls.result("reservedD", [&] { return gui->reservedD(); }), gmpi::MpResultOk);
            }
        }
    }
    if (!firstGeneration && !secondGeneration)
        check.skip("it answers no GUI interface");
    return AfterCheck::Next;
}

AfterCheck lastRelease(GroupRun& run, Check& check)
{
    // A reference to the run's own pointer, so that clearing it below is seen by the whole group.
    gmpi::IMpUnknown*& object = run.as<ObjectRun>().object;
    const int32_t left = run.context.calls.count("object.release", [&] { return object->release(); });
    // Reaches 0 only if the earlier checks gave back every reference they took, so this also tests
    // their balance.
    check.expect("the creator's release", left, 0);
    // The object is gone. From here on the pointers in answered must not be used, only the
    // identifiers and names beside them.
    object = nullptr;
    return AfterCheck::Next;
}

// Creates many objects, takes a reference for every interface on each, and releases everything in
// random order. This shows whether objects keep separate counts and whether the order of release,
// or the interface used for it, matters.
AfterCheck manyObjects(GroupRun& run, Check& check)
{
    ModuleCalls& calls = run.context.calls;
    const int level = run.context.options.level;
    ObjectRun& objectsRun = run.as<ObjectRun>();
    // Seeded one higher than in refusals, so the two checks draw different sequences.
    std::mt19937 random(run.context.options.seed + 1);
    const int objects = level >= 3 ? 100 : level == 2 ? 20 : 3;
    struct Reference
    {
        int owner;
        gmpi::IMpUnknown* pointer;
    };
    // One entry for each reference held, with the number of the object it belongs to; an object
    // appears here several times.
    std::vector<Reference> references;
    std::vector<int> left(static_cast<size_t>(objects), 0);
    std::vector<gmpi::IMpUnknown*> made;
    for (int i = 0; i < objects; ++i)
    {
        int32_t created = 0;
        gmpi::IMpUnknown* one = objectsRun.tested.create(created);
        if (!one)
        {
            check.fail("creation " + std::to_string(i + 1) + " answered " + resultText(created));
            break;
        }
        // Nothing is released until all objects have been created, so each one in made is still
        // alive and a repeated address means the same object was handed out twice.
        if (std::find(made.begin(), made.end(), one) != made.end())
            check.fail("creation " + std::to_string(i + 1) + " answered an object still alive");
        made.push_back(one);
        references.push_back({i, one});
        // Uses only the identifiers found by identity and queries each new object afresh. A
        // refusal is passed over and simply adds no reference.
        for (const Answered& kind : objectsRun.answered)
        {
            void* out = nullptr;
            if (calls.result(std::string("object.queryInterface(") + kind.known.name + ")",
                             [&] { return one->queryInterface(*kind.known.id, &out); }) == gmpi::MpResultOk && out)
                references.push_back({i, static_cast<gmpi::IMpUnknown*>(out)});
        }
    }
    // An object that answers three interfaces has four references: the creator's and one for each
    // query.
    for (const Reference& reference : references)
        ++left[static_cast<size_t>(reference.owner)];
    std::shuffle(references.begin(), references.end(), random);
    for (const Reference& reference : references)
    {
        const int32_t answer = calls.count("object.release", [&] { return reference.pointer->release(); });
        // What this object should have left after the release. With four references the values run
        // 3, 2, 1, 0, whatever other objects are released in between.
        const int expected = --left[static_cast<size_t>(reference.owner)];
        if (expected == 0)
            check.expect("object " + std::to_string(reference.owner + 1) + ": its last release", answer, 0);
        else if (answer <= 0)
            check.fail("object " + std::to_string(reference.owner + 1) + ": release answered " +
                       std::to_string(answer) + " with " + std::to_string(expected) + " references still held");
    }
    return AfterCheck::Next;
}

AfterCheck hostCalls(GroupRun& run, Check& check)
{
    run.as<ObjectRun>().tested.host().reportTo(check);
    return AfterCheck::Next;
}
} // namespace object_checks

void runObjectChecks(GroupContext& context)
{
    // The object is created by this constructor, before the table starts, so the checks find it
    // either ready or null.
    ObjectRun run(context);
    runCheckTable(run);
}
} // namespace module_host::validate
