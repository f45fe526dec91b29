// Pins: raw values of every kind at every index the object accepts and at
// indices it does not; zero, odd, negative and oversized byte counts;
// unaligned data; updates with and without a value before; seeded random
// traffic. Values end where an inaccessible page begins, so a read past the
// delivered bytes crashes at once and is named; they are sealed once the call
// returns, so a later use of them is named as well.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "CheckBodies.h"
#include "ClassUnderTest.h"
#include "HostKit.h"
#include "PinValueLender.h"
#include "IsolatedRun.h"
#include "ProcessState.h"
#include <mpsdk/host/ModuleDescriptionReader.h>
#include <mpsdk/host/Utf8Paths.h>
#include <mpsdk/interfaces/Description.h>

namespace module_host::validate
{
namespace
{
// Four bytes, lowest first, whatever the byte order of the machine: -2 becomes FE FF FF FF. The
// shift is done on the unsigned form, so a negative value gives its two's complement bytes without
// sign bits being drawn in.
std::string intBytes(int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// Two bytes a unit, low byte first, with no terminator: U+20AC gives AC 20. The result is
// therefore even in length, which is what fitsKind asks of a text, and empty text gives zero
// bytes.
std::string unitBytes(const std::u16string& units)
{
    std::string bytes;
    for (const char16_t unit : units)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Values of every kind in their raw forms, and a few that are none.
std::vector<std::pair<std::string, std::string>> valuesOfEveryKind()
{
    // The receiver gets bytes and a count but no kind, so each of these reaches pins of other
    // kinds too: the four bytes of an int are also two UTF-16 units. The two bools return at the
    // end so that a bool also arrives after texts of several lengths.
    return {
        {"bool false", std::string(1, '\0')},
        {"bool true", std::string(1, '\1')},
        {"int 0", intBytes(0)},
        {"int 1", intBytes(1)},
        {"int -1", intBytes(-1)},
        {"int 2147483647", intBytes(INT32_MAX)},
        {"empty text", std::string()},
        {"text \"a\"", unitBytes(u"a")},
        {"text with a surrogate pair", unitBytes(u"validate \u00FC \U0001F600")},
        {"text with a lone surrogate", unitBytes(std::u16string{u'x', static_cast<char16_t>(0xD800), u'y'})},
        {"bool true again", std::string(1, '\1')},
        {"bool false again", std::string(1, '\0')},
    };
}

// The GUI object with values lent as every group lends them.
class PinDriver
{
public:
    // The driver keeps references, so it must not outlive the object it was made for. The capacity
    // of 2 MiB has to hold the largest value plus its gap; the largest sent by these checks is
    // 1048577 bytes, at level 3.
    PinDriver(GuiUnderTest& gui, Check& check, ValidatorHost& host, ModuleCalls& calls)
        : gui(gui), check(check), host(host), lender(calls, 2 << 20)
    {
    }

    // receivePinValue, then optionally onPinUpdate; every answer must be a
    // result code. A gap places the bytes that many bytes before the
    // inaccessible page (an unaligned address).
    int32_t deliver(int32_t index, const std::string& bytes, bool update, int32_t tag = 0, size_t gap = 0)
    {
        host.handing(bytes);
        const int32_t stored = lender.lend(gui, index, tag, bytes, gap);
        const std::string what = "receivePinValue(" + std::to_string(index) + ", " + std::to_string(bytes.size()) + " bytes)";
        expectCode(what, stored);
        if (lender.lastLendWritten())
            check.fail(what + ": the module wrote into the bytes the host lent it");
        // The update follows even when the value was refused, so onPinUpdate is also tried right
        // after a refusal.
        if (update)
            updateAt(index, tag);
        return stored;
    }

    // receivePinValue with a count no bytes stand behind (a negative one).
    int32_t deliverCount(int32_t index, int32_t count)
    {
        // No bytes are announced to the host and no write check is made, since there is no data
        // behind the count.
        const int32_t stored = lender.lendCount(gui, index, 0, count);
        expectCode("receivePinValue(" + std::to_string(index) + ", " + std::to_string(count) + " bytes)", stored);
        return stored;
    }

    int32_t updateAt(int32_t index, int32_t tag = 0)
    {
        const int32_t updated = gui.onPinUpdate(index, tag);
        expectCode("onPinUpdate(" + std::to_string(index) + ")", updated);
        return updated;
    }

private:
    void expectCode(const std::string& what, int32_t answer)
    {
        // Any of the three codes passes here, a refusal included. Callers that need one particular
        // answer compare the returned code themselves.
        check.expectTrue(what, isResultCode(answer), "a result code (0, -1 or -2)", std::to_string(answer));
    }

    GuiUnderTest& gui;
    Check& check;
    ValidatorHost& host;
    PinValueLender lender;
};

std::u16string randomText(std::mt19937& random)
{
    // 0xD83D and 0xDE00 make a valid pair only when drawn one after the other; otherwise they
    // stand alone, as 0xD800 does. The zero puts a null inside the text, so a reader that stops at
    // a null sees less than the byte count says.
    static const char16_t alphabet[] = {u'a', u'b', u'.', u't', u'x', u' ', 0x00FC, 0x20AC, 0xD83D, 0xDE00, 0xD800, 0};
    // The length is 0 to 23 units, so empty text occurs as well; the fill is overwritten unit by
    // unit below.
    std::u16string text(random() % 24, u'a');
    for (char16_t& unit : text)
        unit = alphabet[random() % (sizeof alphabet / sizeof alphabet[0])];
    return text;
}
struct PinRun final : GroupRun
{
    // The one object the checks share is made here, after the host has been given the file to
    // choose. If it cannot be made, gui stays null, and the checks that drive it must not run.
    explicit PinRun(GroupContext& context) : GroupRun(context, "pins"), tested(context)
    {
        tested.host().chooseFile(fullPathOf("validate-chosen.txt"));
        gui = tested.reachable() ? tested.createAttached(why) : nullptr;
        const int level = context.options.level;
        // With the two extremes added below, level 1 offers 38 indices (-4 to 31 and two more),
        // level 2 offers 74 and level 3 offers 274.
        lowest = level >= 3 ? -16 : level == 2 ? -8 : -4;
        highest = level >= 3 ? 255 : level == 2 ? 63 : 31;
        indices = {INT32_MIN, INT32_MAX};
        for (int32_t index = lowest; index <= highest; ++index)
            indices.push_back(index);
    }

    // The object's driver for a check.
    PinDriver driver(Check& check) { return PinDriver(*gui, check, tested.host(), context.calls); }

    // Declared before gui, so it is destroyed after it: the object goes while what created it
    // still exists.
    ClassUnderTest tested;
    std::string why; // why no object could be made
    std::unique_ptr<GuiUnderTest> gui;
    int32_t lowest = 0; // the indices offered: lowest to highest, and the extremes
    int32_t highest = 0;
    std::vector<int32_t> indices;
    // Filled by indices and read by the checks after it, so that check has to run before them.
    std::vector<int32_t> accepted; // the indices that took a value
};
} // namespace

namespace pin_checks
{
bool notDriven(GroupRun& run)
{
    return !run.as<PinRun>().gui;
}

// The group ends here because the later checks build a driver from *gui, which is null in this
// case. The reason in why is used when skipWithout returns false.
AfterCheck driven(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    if (!skipWithout(check, pins.tested))
        check.skip(pins.why);
    return AfterCheck::EndGroup;
}

// Works in two passes: an update at every index while no value has been delivered yet, then an int
// 0 at each. An index that answers MpResultOk to the value joins accepted; at the others the
// value, the early update and a further update must each answer MpResultFail.
AfterCheck indices(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    const std::vector<int32_t>& indices = pins.indices;
    std::vector<int32_t>& accepted = pins.accepted;
    PinDriver driver = pins.driver(check);
    // Runs parallel to indices: firstUpdates[i] is the answer for indices[i].
    std::vector<int32_t> firstUpdates;
    // This must finish before the first value is delivered. In a single merged loop, the update at
    // one index would already follow values at earlier ones and would no longer show the untouched
    // object.
    for (const int32_t index : indices)
        firstUpdates.push_back(driver.updateAt(index));
    for (size_t i = 0; i < indices.size(); ++i)
    {
        const int32_t index = indices[i];
        const int32_t stored = driver.deliver(index, intBytes(0), false);
        if (stored == gmpi::MpResultOk)
        {
            accepted.push_back(index);
            continue;
        }
        const std::string at = "index " + std::to_string(index) + " (no pin)";
        check.expectResult(at + ": receivePinValue", stored, gmpi::MpResultFail);
        check.expectResult(at + ": onPinUpdate before any value", firstUpdates[i], gmpi::MpResultFail);
        check.expectResult(at + ": onPinUpdate", driver.updateAt(index), gmpi::MpResultFail);
    }
    host.reportTo(check);
    // Taking the extremes and the negative indices as well means acceptance says nothing about
    // where the pins are.
    if (accepted.size() == indices.size())
        check.fail("receivePinValue answered MpResultOk at every index offered, " + std::to_string(INT32_MIN) +
                   " and the other negative ones included: a host cannot tell its pins from the rest");
    std::string list;
    for (const int32_t index : accepted)
        list += (list.empty() ? "" : " ") + std::to_string(index);
    check.note(accepted.empty() ? "no index takes a value" : "pins at " + list);
    return AfterCheck::Next;
}

// Ending the group when nothing was accepted also protects randomTraffic, which takes a remainder
// by accepted.size() and would divide by zero on an empty list.
AfterCheck everyKind(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    const std::vector<int32_t>& accepted = pins.accepted;
    if (accepted.empty())
    {
        check.skip("no index from " + std::to_string(pins.lowest) + " to " + std::to_string(pins.highest) +
                   " takes a value");
        return AfterCheck::EndGroup;
    }
    PinDriver driver = pins.driver(check);
    // The index doubles as the tag here, so tags other than 0 are passed along with the values.
    for (const int32_t index : accepted)
        for (const auto& [name, bytes] : valuesOfEveryKind())
            driver.deliver(index, bytes, true, index);
    // The same value twice, and an update twice with no value between.
    for (const int32_t index : accepted)
    {
        driver.deliver(index, intBytes(7), true);
        driver.deliver(index, intBytes(7), true);
        driver.updateAt(index);
    }
    host.reportTo(check);
    return AfterCheck::Next;
}

// With no gap the last byte lies directly before the inaccessible page, so a module that reads
// four bytes of a 3-byte value faults on the fourth. Size 4 is left out, as the int values of the
// other checks cover it.
AfterCheck readsPast(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    const int level = run.context.options.level;
    ValidatorHost& host = pins.tested.host();
    const std::vector<int32_t>& accepted = pins.accepted;
    PinDriver driver = pins.driver(check);
    std::vector<size_t> sizes{0, 1, 2, 3, 5, 7, 8, 9, 33};
    // One byte over 64 KiB, and below one byte over 1 MiB: odd sizes, so neither is a whole number
    // of UTF-16 units.
    if (level >= 2)
        sizes.push_back(65537);
    if (level >= 3)
        sizes.push_back((1 << 20) + 1);
    // One generator serves the whole loop, so the bytes for an index depend on the draws before
    // it; changing the sizes or their order changes the later values for the same seed.
    std::mt19937 random(run.context.options.seed);
    for (const int32_t index : accepted)
        for (const size_t size : sizes)
        {
            std::string bytes(size, '\0');
            for (char& byte : bytes)
                byte = static_cast<char>('a' + random() % 26); // letters: any text is a plain name
            driver.deliver(index, bytes, true);
        }
    host.reportTo(check);
    return AfterCheck::Next;
}

// The gap is counted back from a page boundary, itself a multiple of 8. For size 9 and remainder 3
// it is (16 - 3 - 1) % 8 = 4, so the bytes begin 13 before the page, which is 3 past a multiple of
// 8. Starting from 16 keeps the unsigned subtraction from wrapping, as at most 3 + 7 is taken off.
AfterCheck unaligned(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    const std::vector<int32_t>& accepted = pins.accepted;
    PinDriver driver = pins.driver(check);
    for (const int32_t index : accepted)
        for (const size_t size : {1, 2, 4, 8, 9})
            for (const size_t remainder : {1, 3})
            {
                // The bytes begin at remainder past a multiple of 8.
                const size_t gap = (16 - remainder - size % 8) % 8;
                driver.deliver(index, std::string(size, '\0'), true, 0, gap);
            }
    host.reportTo(check);
    return AfterCheck::Next;
}

// The address passed is the start of the inaccessible page, so reading even one byte faults.
// Refusal is not demanded, just a result code; the update after each count shows whether the
// object still answers properly.
AfterCheck negativeCounts(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    const std::vector<int32_t>& accepted = pins.accepted;
    PinDriver driver = pins.driver(check);
    for (const int32_t index : accepted)
        for (const int32_t count : {-1, -2, -4, -5, INT32_MIN})
        {
            driver.deliverCount(index, count);
            driver.updateAt(index);
        }
    host.reportTo(check);
    return AfterCheck::Next;
}

// Each turn draws one action out of 100: 35 deliver a value, 35 update, 20 press and release, 7
// complete what is pending and 3 pass a negative count from -1 to -8. Needs a non-empty accepted
// list.
AfterCheck randomTraffic(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    const int level = run.context.options.level;
    ValidatorHost& host = pins.tested.host();
    std::unique_ptr<GuiUnderTest>& gui = pins.gui;
    std::string& why = pins.why;
    const std::vector<int32_t>& accepted = pins.accepted;
    // This makes 300 turns at level 1, 3000 at level 2 and 20000 at level 3. A turn counts as one
    // call in the note and the budget, though a press and release makes four calls into the
    // module.
    const int rounds = level >= 3 ? 4 : 1;
    const int perRound = level >= 3 ? 5000 : level == 2 ? 3000 : 300;
    check.note(std::to_string(rounds * perRound) + " calls from seed " + std::to_string(run.context.options.seed));
    // Seeded once, outside the rounds, so each round continues the sequence instead of repeating
    // the traffic of the one before.
    std::mt19937 random(run.context.options.seed);
    // Memory: what the process holds after the traffic against before it,
    // within a budget per call (and a little for the allocator's own ways).
    const long long residentBefore = processCounts().residentBytes;
    for (int round = 0; round < rounds; ++round)
    {
        if (round > 0)
        {
            // The counter starts at 0, so at this point it equals the one-based number of the
            // round just finished: with round at 1, the first object is being released.
            check.expect("the last release of the object of round " + std::to_string(round), gui->releaseAll(), 0);
            host.objectAlive(false);
            host.checkPickersReleased();
            // gui refers to the run's own member, so the new object is the one released lets go at
            // the end. If creation fails the member is null, which released allows for.
            gui = pins.tested.createAttached(why);
            if (!gui)
            {
                check.fail("round " + std::to_string(round + 1) + ": " + why);
                break;
            }
        }
        // Made anew each round because a driver holds a reference to its object, and the object
        // has just been replaced.
        PinDriver driver(*gui, check, host, run.context.calls);
        for (int call = 0; call < perRound; ++call)
        {
            const unsigned choice = random() % 100;
            // One index in eight comes from -8 to 71, whether or not it is a pin; the rest are
            // known pins, so most traffic reaches code that handles values.
            const int32_t index = random() % 8 == 0 ? static_cast<int32_t>(random() % 80) - 8
                                                    : accepted[random() % accepted.size()];
            const int32_t tag = static_cast<int32_t>(random() % 4);
            const unsigned answer = random() % 3;
            // Set before the action, so the answer is in place if the call opens a dialog.
            host.answerDialogs(answer == 0 ? DialogAnswer::CancelInside
                                           : answer == 1 ? DialogAnswer::ConfirmInside : DialogAnswer::Later);
            if (choice < 35)
            {
                std::string bytes;
                switch (random() % 4)
                {
                // One byte of 0, 1 or 2; the last is neither raw form of a bool.
                case 0:
                    bytes = std::string(1, static_cast<char>(random() % 3));
                    break;
                // Small ints from -1 to 3, near the edges of a short list of choices.
                case 1:
                    bytes = intBytes(static_cast<int32_t>(random() % 5) - 1);
                    break;
                case 2:
                    bytes = unitBytes(randomText(random));
                    break;
                // Zero to nine copies of one letter, so odd lengths and lengths of no kind turn up
                // too.
                default:
                    bytes = std::string(random() % 10, static_cast<char>('a' + random() % 26));
                }
                driver.deliver(index, bytes, random() % 2 == 0, tag);
            }
            else if (choice < 70)
                driver.updateAt(index, tag);
            else if (choice < 90)
            {
                // A button's press and release.
                driver.deliver(index, std::string(1, '\1'), true, tag);
                driver.deliver(index, std::string(1, '\0'), true, tag);
            }
            else if (choice < 97)
                host.completePending(random() % 2 == 0 ? gmpi::MpResultOk : gmpi::MpResultFail);
            else
                driver.deliverCount(index, -static_cast<int32_t>(random() % 8) - 1);
        }
        host.reportTo(check);
    }
    const long long residentAfter = processCounts().residentBytes;
    // The budget a call is smaller at level 3, where 20000 calls let steady growth stand out.
    // There 128 * 20000 + 2097152 allows 4657152 bytes (4548 KiB), so a module keeping 256 bytes a
    // call, 5120000 in all, fails.
    const long long perCall = level >= 3 ? 128 : 512;
    const long long allowed = perCall * rounds * perRound + (2 << 20);
    // Under a memory checker the process's memory is the checker's too.
    if (!MPSDK_MEMORY_GROWTH_MEASURABLE || underMemoryChecker())
        (void)allowed;
    else if (residentBefore >= 0 && residentAfter - residentBefore > allowed)
        check.fail("the process's memory grew by " + std::to_string((residentAfter - residentBefore) / 1024) +
                   " KiB over " + std::to_string(rounds * perRound) + " calls (budget " + std::to_string(perCall) +
                   " bytes a call, " + std::to_string(allowed / 1024) + " KiB in all)");
    return AfterCheck::Next;
}

// Judges what the object sent during the checks so far and makes no calls into it, so it is of use
// only after the traffic.
AfterCheck sendsWhatItTakes(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    const std::vector<int32_t>& accepted = pins.accepted;
    // What the object sent, against the pins it has: a value to an index
    // that refused every value, or a byte count that fits no kind, or
    // not the kind its pin showed by what it sent before.
    const SentValues& sent = host.sentValues();
    for (const auto& [index, bytes] : sent.lastValues())
        if (std::find(accepted.begin(), accepted.end(), index) == accepted.end())
            check.fail("writePinValue(" + std::to_string(index) + ", " + std::to_string(bytes.size()) +
                       " bytes): a value sent to an index that refused every value the host offered");
    for (const std::string& finding : sent.findings())
        check.fail(finding);
    if (sent.lastValues().empty())
        check.note("it sent no value");
    return AfterCheck::Next;
}

namespace
{
// Whether a value of this many bytes is one of the kind's raw forms.
bool fitsKind(const DescribedPin& pin, size_t size)
{
    // Judges by length alone: four bytes fit an int and also a text of two units, and zero bytes
    // fit a text. A kind code outside these three fits nothing.
    switch (pin.kindCode)
    {
    case gmpi::MP_PIN_KIND_TEXT:
        return size % 2 == 0;
    case gmpi::MP_PIN_KIND_BOOL:
        return size == 1;
    case gmpi::MP_PIN_KIND_INT:
        return size == 4;
    default:
        return false;
    }
}

std::string pinNamed(const DescribedPin& pin)
{
    return "pin " + std::to_string(pin.index) + " (\"" + pin.name + "\", " +
           (pin.kind ? kindName(*pin.kind) : "kind " + std::to_string(pin.kindCode)) + ", " +
           directionText(pin.direction) + ")";
}
} // namespace

// Asks the factory for the interface and keeps nothing: a successful query hands over a reference,
// which is released at once. Success with a null pointer counts as no description.
bool describesItself(GroupRun& run)
{
    PinRun& pins = run.as<PinRun>();
    if (!pins.gui)
        return false;
    gmpi::IMpUnknown* factory = pins.tested.factory().entryObject();
    void* answered = nullptr;
    const int32_t found = run.context.calls.result("factory.queryInterface(IMpModuleDescription)", [&] {
        return factory->queryInterface(gmpi::MP_IID_MODULE_DESCRIPTION, &answered);
    });
    if (found != gmpi::MpResultOk || answered == nullptr)
        return false;
    run.context.calls.count("IMpModuleDescription.release", [&] { return static_cast<gmpi::IMpUnknown*>(answered)->release(); });
    return true;
}

// Compares both ways: every described pin must take values, and every accepted index must be
// described. After that, the values the module sent are held against the direction and kind of
// their pins.
AfterCheck asDescribed(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    const ValidateOptions& options = run.context.options;
    std::optional<std::vector<DescribedClass>> classes;
    run.context.calls.plain("IMpModuleDescription (the whole description read)", [&] {
        classes = readModuleDescription(pins.tested.factory().entryObject());
    });
    if (!classes)
    {
        check.fail("the factory answers IMpModuleDescription, but its description cannot be read");
        return AfterCheck::Next;
    }
    const DescribedClass* described = findDescribedClass(*classes, *options.classId, options.subType);
    if (!described)
    {
        check.fail("the module's description lists no class \"" + options.classIdUtf8 + "\" (sub-type " +
                   std::to_string(options.subType) + "), which its factory creates");
        return AfterCheck::Next;
    }
    const std::vector<int32_t>& accepted = pins.accepted;
    PinDriver driver = pins.driver(check);
    for (const DescribedPin& pin : described->pins)
    {
        if (!pin.kind)
            check.fail(pinNamed(pin) + ": described with a kind no pin has");
        // Two separate faults: a bit outside in and out, or no bit at all. Zero has no foreign
        // bit, so the first test alone would let it through.
        if ((pin.direction & ~gmpi::MP_PIN_IN_OUT) != 0 || pin.direction == 0)
            check.fail(pinNamed(pin) + ": described with a direction that is neither in nor out");
        // Being absent from accepted counts as a refusal only if the index was offered. At level
        // 1, pin 40 lies beyond the highest index of 31, so it is tried below instead of being
        // reported.
        const bool offered = std::find(pins.indices.begin(), pins.indices.end(), pin.index) != pins.indices.end();
        if (offered && std::find(accepted.begin(), accepted.end(), pin.index) == accepted.end())
            check.fail(pinNamed(pin) + ": described, but receivePinValue refused every value there");
        else if (!offered)
        {
            // Beyond the indices the other checks offer: a value of its kind.
            const std::string value = pin.kindCode == gmpi::MP_PIN_KIND_BOOL ? std::string(1, '\0')
                                      : pin.kindCode == gmpi::MP_PIN_KIND_TEXT ? unitBytes(u"a")
                                                                               : intBytes(0);
            check.expectResult(pinNamed(pin) + ": receivePinValue of its kind",
                               driver.deliver(pin.index, value, true), gmpi::MpResultOk);
        }
    }
    host.reportTo(check);
    for (const int32_t index : accepted)
        if (!described->pin(index))
            check.fail("index " + std::to_string(index) + " takes values, but the description has no pin there");
    // Read after the deliveries above, so values the module sent in answer to them are judged too.
    for (const auto& [index, bytes] : host.sentValues().lastValues())
    {
        const DescribedPin* pin = described->pin(index);
        if (!pin)
            continue; // a value to no pin is sends-what-it-takes's finding
        // The size is looked at only once the direction allows sending, so a value gives at most
        // one finding here.
        if ((pin->direction & gmpi::MP_PIN_OUT) == 0)
            check.fail("writePinValue(" + std::to_string(index) + ", " + std::to_string(bytes.size()) + " bytes): " +
                       pinNamed(*pin) + " is described as the host's to write, yet the module sent a value on it");
        else if (!fitsKind(*pin, bytes.size()))
            check.fail("writePinValue(" + std::to_string(index) + ", " + std::to_string(bytes.size()) +
                       " bytes): no raw form of " + pinNamed(*pin));
    }
    check.note(std::to_string(described->pins.size()) + (described->pins.size() == 1 ? " pin" : " pins") +
               " described");
    return AfterCheck::Next;
}

// The release comes first, then the host is told the object is gone, and then the pickers are
// checked, the same order as between the rounds of randomTraffic. The object may be missing if a
// later round could not create one; findings are reported either way.
AfterCheck released(GroupRun& run, Check& check)
{
    PinRun& pins = run.as<PinRun>();
    ValidatorHost& host = pins.tested.host();
    std::unique_ptr<GuiUnderTest>& gui = pins.gui;
    if (gui)
    {
        check.expect("the last release", gui->releaseAll(), 0);
        host.objectAlive(false);
        host.checkPickersReleased();
    }
    host.reportTo(check);
    return AfterCheck::Next;
}
} // namespace pin_checks

void runPinChecks(GroupContext& context)
{
    // One run lasts for the whole table, which is how the object and the accepted indices pass
    // from check to check.
    PinRun run(context);
    runCheckTable(run);
}
} // namespace module_host::validate
