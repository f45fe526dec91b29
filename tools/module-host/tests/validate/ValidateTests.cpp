// module-host validate run as a user runs it: against textfile, the example
// module, a correct hand-made module, and that module built with one fault
// each. Every faulty build must fail, in the group that owns the rule it
// breaks, without the tool itself crashing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace module_host_tests
{
namespace
{
const std::string fixtureClass = "Validate-Fixture";

std::string fixture(const std::string& name)
{
    return std::string(FIXTURE_DIR) + "/" + name + FIXTURE_SUFFIX;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines(text))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// Runs the validator. Unless the test names a budget for one call, one call
// may take the tests' budget (the build's, 10 s natively): the tests share a
// busy machine, where a correct call can take longer than the validator's
// default second.
ToolResult validate(std::vector<std::string> arguments)
{
    if (std::find(arguments.begin(), arguments.end(), "--call-budget") == arguments.end())
        arguments.insert(arguments.end(), {"--call-budget", TEST_CALL_BUDGET_MS});
    // The build's time limit of one group, unless the test names one.
    if (std::find(arguments.begin(), arguments.end(), "--timeout") == arguments.end())
        arguments.insert(arguments.end(), {"--timeout", TEST_GROUP_TIME_LIMIT_S});
    arguments.insert(arguments.begin(), "validate");
    ToolRun run;
    run.arguments = std::move(arguments);
    return run.run();
}

void expectToolEndedCleanly(const ToolResult& result)
{
    EXPECT_FALSE(result.hung) << result.out;
    EXPECT_EQ(result.signal, 0) << result.out << result.err;
}

// Exit 0, no FAIL line, and a closing count with 0 failed.
void expectPassed(const ToolResult& result)
{
    expectToolEndedCleanly(result);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(linesStartingWith(result.out, "FAIL").empty()) << result.out;
    const auto all = lines(result.out);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(std::regex_match(all.back(), std::regex("[1-9][0-9]* passed, 0 failed(, [0-9]+ skipped)?")))
        << all.back();
}

TEST(Validate, TextfilePassesEveryGroupAtTheHighestLevel)
{
    TemporaryFolder folder;
    const auto report = folder / "report.xml";
    const ToolResult result = validate({builtModulePath(), "--class", "Orvik-Text File", "--subtype", "2",
                                        "--level", "3", "--junit", report.string()});
    expectPassed(result);
    EXPECT_TRUE(linesStartingWith(result.out, "SKIP").empty()) << result.out;
    for (const char* group : {"library", "factory", "objects", "host", "pins", "dialogs", "drawing", "unload"})
        EXPECT_FALSE(linesStartingWith(result.out, std::string("PASS [") + group + "]").empty()) << group;
    // The dialogs the module asks for were found and driven.
    EXPECT_TRUE(contains(result.out, "a press of pin 2; a press of pin 3")) << result.out;

    const std::string xml = readFile(report);
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(contains(xml, "failures=\"0\"")) << xml;
    const size_t passes = linesStartingWith(result.out, "PASS").size();
    size_t cases = 0;
    for (size_t at = xml.find("<testcase"); at != std::string::npos; at = xml.find("<testcase", at + 1))
        ++cases;
    EXPECT_EQ(cases, passes);
}

// Every group at the highest level. On Windows the example drawn with GDI
// in a window of its own too. One test a module, so that they run side by side.
struct ExampleModule
{
    std::string name;
    std::string module;
    std::string classId;
};

std::vector<ExampleModule> exampleModules()
{
    std::vector<ExampleModule> modules = {{"line_numbers", EXAMPLE_MODULE, "Orvik-Line Numbers"}};
    if (std::string(WINDOWED_EXAMPLE_MODULE) != "")
        modules.push_back({"gdi_level", WINDOWED_EXAMPLE_MODULE, "Orvik-GDI Level"});
    return modules;
}

class EachExampleModule : public ::testing::TestWithParam<ExampleModule>
{
};

void PrintTo(const ExampleModule& module, std::ostream* out)
{
    *out << module.name;
}

TEST_P(EachExampleModule, PassesAtTheHighestLevel)
{
    expectPassed(validate({GetParam().module, "--class", GetParam().classId, "--level", "3"}));
}

INSTANTIATE_TEST_SUITE_P(Validate, EachExampleModule, ::testing::ValuesIn(exampleModules()),
                         [](const ::testing::TestParamInfo<ExampleModule>& info) { return info.param.name; });

// A module on the composited drawing base: drawn into a recording context,
// pressed and dragged, at the highest level; the example in every group.
TEST(Validate, CompositedModulesPassAtTheHighestLevel)
{
    struct Composited
    {
        std::string module;
        std::string classId;
        std::vector<std::string> groups; // none: every group
    };
    const Composited modules[] = {{COMPOSITED_EXAMPLE_MODULE, "Orvik-Level", {}},
                                  {fixture("dot"), "Validate-Drawing", {"--only", "objects", "drawing", "unload"}}};
    for (const Composited& module : modules)
    {
        SCOPED_TRACE(module.classId);
        std::vector<std::string> arguments{module.module, "--class", module.classId, "--level", "3"};
        arguments.insert(arguments.end(), module.groups.begin(), module.groups.end());
        const ToolResult result = validate(arguments);
        expectPassed(result);
        EXPECT_TRUE(contains(result.out, "PASS [drawing] answers ISeGraphicsComposited with IMpCompositedDrawing, "
                                         "or draws nothing: it draws, and takes the pointer"))
            << result.out;
        EXPECT_FALSE(linesStartingWith(result.out, "PASS [drawing] a press takes the pointer's capture").empty())
            << result.out;
    }
}

TEST(Validate, HandMadeModuleWithoutFaultPassesAtTheHighestLevel)
{
    const ToolResult result = validate({fixture("correct"), "--class", fixtureClass, "--level", "3"});
    expectPassed(result);
    EXPECT_TRUE(linesStartingWith(result.out, "SKIP").empty()) << result.out;
}

TEST(Validate, FirstGenerationModuleWithoutFaultPassesAtTheHighestLevel)
{
    const ToolResult result = validate({fixture("first_generation"), "--class", fixtureClass, "--level", "3"});
    expectPassed(result);
    EXPECT_TRUE(contains(result.out, "it answers IMpUnknown IMpUserInterface IMpLegacyInitialization")) << result.out;
    // It asks for no dialog: that group is skipped, and only that one.
    const auto skipped = linesStartingWith(result.out, "SKIP");
    ASSERT_EQ(skipped.size(), 1u) << result.out;
    EXPECT_EQ(skipped[0].rfind("SKIP [dialogs]", 0), 0u) << skipped[0];
}

// A rule that judges what a module sends must hold for whatever traffic a
// seed makes: the correct modules pass the groups that send and receive
// values at the highest level over many seeds (fewer under an emulator, where
// one run takes minutes). The seeds are fixed, so a failure repeats; among
// them one that once made a text holding a 0 unit look like a text read past
// its end. Each module's seeds are split into parts, each a test of its own,
// so that ctest runs them side by side.
struct CorrectModule
{
    std::string name;
    std::string module;
    std::string classId;
};

const std::vector<std::string> manySeeds{"2689107260", "1",         "2",          "3",
                                         "77",         "4242",      "65537",      "999983",
                                         "31415926",   "123456789", "2147483647", "4294967295"};
constexpr bool underEmulator = TEST_UNDER_EMULATOR;
// Under an emulator the first three seeds, one a part; natively all, three a part.
const size_t seedsInAll = underEmulator ? 3 : manySeeds.size();
const size_t seedsAPart = underEmulator ? 1 : 3;

struct CorrectModuleSeeds
{
    CorrectModule module;
    size_t first; // of manySeeds
    size_t count;
};

void PrintTo(const CorrectModuleSeeds& part, std::ostream* out)
{
    *out << part.module.name << " seeds " << part.first + 1 << " to " << part.first + part.count;
}

std::vector<CorrectModuleSeeds> correctModuleParts()
{
    const CorrectModule modules[] = {{"textfile", builtModulePath(), "Orvik-Text File"},
                                     {"line_numbers", EXAMPLE_MODULE, "Orvik-Line Numbers"},
                                     {"level", COMPOSITED_EXAMPLE_MODULE, "Orvik-Level"},
                                     {"correct", fixture("correct"), fixtureClass},
                                     {"first_generation", fixture("first_generation"), fixtureClass},
                                     {"word_count", fixture("word_count"), "Validate-Mistakes"}};
    std::vector<CorrectModuleSeeds> parts;
    for (const CorrectModule& module : modules)
        for (size_t first = 0; first < seedsInAll; first += seedsAPart)
            parts.push_back({module, first, std::min(seedsAPart, seedsInAll - first)});
    return parts;
}

class EachCorrectModule : public ::testing::TestWithParam<CorrectModuleSeeds>
{
};

TEST_P(EachCorrectModule, PassesAtTheHighestLevelWhateverTheSeed)
{
    const CorrectModuleSeeds& part = GetParam();
    for (size_t at = part.first; at < part.first + part.count; ++at)
    {
        const std::string& seed = manySeeds[at];
        SCOPED_TRACE("--seed " + seed);
        expectPassed(validate({part.module.module, "--class", part.module.classId, "--level", "3", "--seed", seed,
                               "--only", "host", "pins", "dialogs"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Validate, EachCorrectModule, ::testing::ValuesIn(correctModuleParts()),
                         [](const ::testing::TestParamInfo<CorrectModuleSeeds>& info) {
                             return info.param.module.name + "_seeds_" + std::to_string(info.param.first + 1) +
                                    "_to_" + std::to_string(info.param.first + info.param.count);
                         });

struct Fault
{
    std::string fixture;
    std::string group;  // the group that must fail
    std::string naming; // part of that group's FAIL line
    // Why the fault cannot be seen on Windows, where it cannot.
    std::string unseenOnWindows = "";
    // Why it cannot be seen elsewhere.
    std::string unseenElsewhere = "";
};

// Shown by name in the test's listing.
void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.fixture;
}

// What the systems name differently.
#if defined(_WIN32)
const bool onWindows = true;
const std::string badAddress = "access violation (0xC0000005)";
// The runtime has no SIGUSR1: the fixture catches SIGTERM there.
const std::string caughtSignal = "signal 15 (SIGTERM)";
// The MinGW runtime's std::terminate ends the process with status 3.
const std::string terminated = "stopped early with status 3 (the module ended the process)";
// The helper the fixture leaves running, and the library it leaves loaded.
const std::string helperLeft = "(cmd.exe)";
const std::string libraryLeft = "correct.dll";
#else
const bool onWindows = false;
const std::string badAddress = "segmentation fault (SIGSEGV)";
const std::string caughtSignal = "signal 10";
const std::string terminated = "an exception reached std::terminate";
const std::string helperLeft = "(sleep)";
const std::string libraryLeft = "libanl.so.1";
#endif

// On Windows the fixtures link the C++ runtime statically: a copy of their
// own, whose global state is not the host's.
const std::string staticCpp = "the fixture's C++ runtime is a copy of its own (linked statically): not the host's";

// Each fixture breaks one rule; the group that owns the rule must say so.
const Fault faults[] = {
    {"wrong_table_order", "factory", "getSdkInfo answers the interface version 30800: the version: expected 30800"},
    {"answers_every_id", "objects", "refuses what it does not answer"},
    {"near_miss_accepted", "factory", "refuses near misses of its identifiers"},
    {"refusal_leaves_out", "factory", "out: expected null"},
    {"count_never_zero", "objects", "a new object counts 1: addRef answers 2, release 1: addRef: expected 2, actual 3"},
    {"reserved_codes", "objects", "reservedF (position 6): expected -1 (MpResultFail), actual 0 (MpResultOk)"},
    {"double_release_picker", "dialogs", "was released once more than it was handed out"},
    {"leaks_picker", "dialogs", "still holds 1 reference after its object was released"},
    {"picker_used_after_release", "dialogs", "getChosenPath on the open dialog #"},
    {"escaped_exception", "pins", terminated + "; last call into the module: onPinUpdate(2, 0)"},
    {"crash_in_pin_update", "pins", badAddress + "; last call into the module: onPinUpdate(2, 0)"},
    {"hangs_in_pin_update", "pins", "one call into the module took longer than 1 s (the budget of one call; the host's "
                                    "thread would have been blocked); last call into the module: onPinUpdate(2, 0)"},
    {"reads_past_bytes", "pins", badAddress + "; last call into the module: receivePinValue(2, "},
    {"writes_lent_bytes", "pins", "receivePinValue(0, 1 bytes): the module wrote into the bytes the host lent it"},
    {"null_host_crash", "host", "last call into the module: attachHost(null)"},
    {"sdkinfo_overflow", "factory", "getSdkInfo stays within the capacity and terminates its text: capacity 0: the guard unit 1 after the buffer: expected 0xA5A5"},
    {"wrong_version", "factory", "the version: expected 30800, actual 30700"},
    {"two_exports", "library", "exports nothing else: it also exports fixtureDebugLevel"},
    {"crash_in_get_factory", "library", "last call into the module: MP_GetFactory"},
    // What a module must leave alone in the host's process.
    {"prints_to_stdout", "pins", "leaves the process as it found it: onPinUpdate(-2147483648, 0) wrote 24 bytes on "
                                 "standard output: \"pin -2147483648 updated\\n\""},
    {"changes_folder", "pins", "leaves the process as it found it: receivePinValue(-2147483648, 0, 4 bytes) changed "
                               "the current folder from \""},
    {"changes_umask", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the umask from 0022 to 0000",
     "Windows has no umask"},
    {"installs_signal_handler", "host", "attachHost(host) changed the handling of " + caughtSignal},
    // Every attribute of the process, the calling thread and the C and C++
    // runtimes, compared after every call.
    {"sets_rounding", "factory", "createInstance2(\"Validate-Fixture\", 2) changed the floating-point rounding mode "
                                 "(fesetround) from to nearest to upward"},
    {"sets_flush_to_zero", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the floating-point unit's "},
    {"sets_c_locale", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the C locale (setlocale) from C to "},
    {"sets_cpp_locale", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the C++ global locale "
                                "(std::locale::global) from C to *", staticCpp},
    {"sets_cout_format", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed std::cout's format and state from "
                                 "flags 0x1002", staticCpp},
    {"sets_new_handler", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the new handler "
                                 "(std::set_new_handler) from none to 0x", staticCpp},
    {"sets_terminate_handler", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the terminate handler "
                                       "(std::set_terminate) from ", staticCpp},
    {"sets_environment", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the environment variable "
                                 "FIXTURE_DEBUG from not set to \"1\""},
    {"lowers_priority", "pins", onWindows ? "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's priority "
                                            "(SetThreadPriority) from 0 to -2"
                                          : "receivePinValue(-2147483648, 0, 4 bytes) changed the nice value "
                                            "(setpriority, nice) from 0 to 19"},
    {"sets_error_mode", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the process's error mode "
                                "(SetErrorMode) from ", "", "only Windows has an error mode"},
    {"blocks_signals", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's signal mask "
                               "(pthread_sigmask) from none to signals 15", "Windows has no signal mask"},
    {"lowers_limit", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the limit RLIMIT_NOFILE (setrlimit) from ",
     "Windows has no resource limits"},
    {"arms_alarm", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the interval timer ITIMER_REAL "
                           "(setitimer, alarm) from off to armed, once", "Windows has no alarm"},
    {"sets_nonblocking", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the host's descriptor 1 from ",
     "Windows has no descriptor flags to set"},
    {"disables_cancel", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's cancel state "
                                "(pthread_setcancelstate) from enabled to disabled", "Windows has no thread cancellation"},
    {"unbuffers_stdout", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the buffering of stdout (setvbuf) "
                                 "from fully buffered to unbuffered", "the Windows runtime cannot tell a stream's buffering"},
    {"names_thread", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's name (PR_SET_NAME) from ",
     "the thread's name is read on Linux only"},
    {"sets_alt_stack", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's alternate signal stack "
                               "(sigaltstack) from ", "Windows has no signal stacks"},
    {"sets_affinity", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the CPU affinity (sched_setaffinity) "
                              "from ", "the fixture sets a Linux affinity"},
    {"sets_scheduling", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the scheduling policy and priority "
                                "(sched_setscheduler) from policy 0, priority 0 to policy 3", "the fixture sets a Linux policy"},
    {"new_process_group", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the process group (setpgid) from ",
     "Windows has no process groups"},
    {"sets_timer_slack", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the timer slack (PR_SET_TIMERSLACK) "
                                 "from ", "the timer slack is Linux's"},
    {"uses_own_locale", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's locale (uselocale) from "
                                "the global locale to a locale of its own", "the Windows runtime has no uselocale"},
    {"orients_stdin", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the orientation of stdin (fwide) from "
                              "not yet oriented to wide", "the Windows runtime's fwide orients no stream"},
    {"async_cancel", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's cancel type "
                             "(pthread_setcanceltype) from deferred to asynchronous", "Windows has no thread cancellation"},
    {"keeps_descriptor", "pins", "after the last release and the unload, 1 more descriptors are open (",
     "Windows' handles are not counted (Wine answers 0)"},
    {"leaves_signal_pending", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the pending signals "
                                      "(sigpending) from none to signals 13", "Windows has no signals to leave pending"},
    {"drops_capability", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the capability bounding set "
                                 "(PR_CAPBSET_DROP) from 0x", "the capability bounding set is Linux's"},
    {"enters_com_apartment", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the thread's COM apartment "
                                     "(CoInitializeEx) from none to the process's main single-threaded apartment (main STA)", "",
     "only Windows has COM apartments"},
    {"sets_personality", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the execution domain (personality) "
                                 "from 0x0 to 0x40000", "the execution domain is Linux's"},
    {"changes_handler_flags", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the flags of signal 11 ",
     "the Windows runtime's handlers have no flags"},
    {"sets_dll_directory", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the library search folder "
                                   "(SetDllDirectory) from none to ", "", "only Windows has a library search folder"},
    {"sets_exception_filter", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the unhandled exception filter "
                                      "(SetUnhandledExceptionFilter) from ", "", "only Windows has an exception filter"},
    {"sets_priority_class", "pins", "receivePinValue(-2147483648, 0, 4 bytes) changed the process's priority class "
                                    "(SetPriorityClass) from 0x20 to 0x40", "", "only Windows has priority classes"},
    // What runs after the unload: the child ends as a host does, with its
    // exit-time work.
    {"leaves_exit_handler", "unload", "ends cleanly: the group's process crashed: " + badAddress +
                                          "; last call into the module: the process's normal exit after the unload",
     "a Windows library's exit handlers stay with the library and run at its unload"},
    // The footprint: files, processes and libraries left after the unload.
    {"writes_into_folder", "host", "after the last release and the unload, \"fixture.log\" is in the host's current "
                                   "folder: the module made it, by a name the host never handed it"},
    {"leaves_temporary", "host", "after the last release and the unload, \"fixture-cache.bin\" is left in the "
                                 "temporary folder"},
    {"leaves_process", "host", helperLeft + " the module started still runs"},
    {"leaves_library", "host", libraryLeft + " is still loaded: the module loaded it and never unloaded it"},
    {"keeps_file_lock", "host", "after the last release and the unload, the module still holds a FLOCK READ lock on "
                                "the file " FIXTURE_DIR "/keeps_file_lock" FIXTURE_SUFFIX " (descriptor ",
     "Windows lists no process's file locks"},
    // Limits a host imposes: the calls come from a thread with 1 MiB of
    // stack, in an address space of a few GiB.
    {"deep_recursion", "pins", "last call into the module: onPinUpdate(2, 0); it overflowed the stack of the host's "
                               "thread (1024 KiB, as Windows gives a thread)"},
    {"unchecked_allocation", "pins", "last call into the module: onPinUpdate(2, 0); it used a null pointer (the "
                                     "group's process may use 2048 MiB of address space more than at its start",
     "a Windows process cannot limit its own address space"},
    {"leaves_thread", "unload", "after the last release and the unload, 2 threads the module started still run"},
    {"grows_memory", "pins", "seeded random traffic: the process's memory grew by"},
    {"blocks_gui", "pins", "one call into the module took longer than 1 s (the budget of one call; the host's thread "
                           "would have been blocked); last call into the module: onPinUpdate(2, 0)"},
    // What the module sends, against what it answers.
    {"accepts_every_index", "pins", "receivePinValue answered MpResultOk at every index offered, -2147483648 and "
                                    "the other negative ones included"},
    {"writes_refused_index", "pins", "writePinValue(9, 4 bytes): a value sent to an index that refused every value"},
    {"odd_text_count", "pins", "bytes): a byte count no kind of value has (bool 1, int 4, text an even count), sent "
                               "during "},
    {"int_of_8_bytes", "pins", "writePinValue(2, 8 bytes): an int of 8 bytes (its upper four bytes only repeat the "
                               "sign; an int is 4 bytes), sent during onPinUpdate(2, "},
    {"text_twice_its_length", "pins", "bytes): a text whose count is twice its length (its units end at byte "},
    // Dialogs: one per picker, and only for a press, a release or a change.
    {"dialog_on_every_update", "dialogs", "onPinUpdate(1, 0) after the same value again (1 bytes) asked for a dialog: "
                                          "the pin brought no press, release or change"},
    {"second_show_dialog", "dialogs", "showDialog a second time on the open dialog #"},
    // Every argument of every host operation against its contract.
    {"releases_provider", "dialogs", "the module released the host (1 releases, 0 addRef): the host and the interfaces "
                                     "it answers (IMpUiHost2, IMpDialogProvider, the drawing hosts) are borrowed"},
    {"invalid_utf8_text", "dialogs", "presetFileName on the open dialog #1 with a text that is not valid UTF-8 (byte 1 "
                                     "of \"r\\xE9sum\\xE9.txt\")"},
    {"calls_host_position", "dialogs", "the module called position 6 of IMpUiHost2, which belongs to the host"},
    {"calls_from_thread", "pins", "the module called the host's writePinValue from a thread of its own"},
    {"keeps_chosen_bytes", "dialogs", "last call into the module: onPinUpdate(1, 0) > "
                                      "ICompletionCallback.notifyCompletion(0); it used bytes the host had lent to an "
                                      "earlier call"},
    // Lent bytes are unreadable once receivePinValue returned.
    {"keeps_lent_pointer", "pins", "last call into the module: onPinUpdate(-2147483648, 0); it used bytes the host "
                                   "had lent to an earlier call, receivePinValue(-2147483648, 0, 4 bytes) (the "
                                   "group's call "},
};

// Whether this process (and so the validator it starts) holds CAP_SETPCAP
// and has CAP_NET_RAW in its bounding set (Linux: /proc/self/status).
bool mayDropRawSockets()
{
    const std::string status = readFile("/proc/self/status");
    const auto bits = [&](const std::string& key) {
        const size_t at = status.find(key);
        return at == std::string::npos ? 0ull : std::strtoull(status.c_str() + at + key.size(), nullptr, 16);
    };
    return (bits("CapEff:") >> 8 & 1) && (bits("CapBnd:") >> 13 & 1);
}

// Why the fault cannot be seen in this build, or nothing when it can: where
// the validator cannot measure memory growth (a sanitizer's build holds freed
// memory back), the fixture that only grows memory passes; on Windows what
// the system does not have.
std::string whyUnseenHere(const Fault& fault)
{
    if (!MPSDK_MEMORY_GROWTH_MEASURABLE && fault.fixture == "grows_memory")
        return "memory growth is not measured in this build";
    // A sanitizer's build gives the host's thread a larger stack and sets no
    // address-space limit (its own frames and reservations are larger).
    if (!MPSDK_MEMORY_GROWTH_MEASURABLE && (fault.fixture == "deep_recursion" || fault.fixture == "unchecked_allocation"))
        return "a sanitizer's build imposes no host limits";
    // Dropping a capability takes one (CAP_SETPCAP), and the one dropped
    // (CAP_NET_RAW) must be there.
    if (fault.fixture == "drops_capability" && !onWindows && !mayDropRawSockets())
        return "this process may not drop CAP_NET_RAW from its bounding set (it lacks CAP_SETPCAP or CAP_NET_RAW)";
    return onWindows ? fault.unseenOnWindows : fault.unseenElsewhere;
}

// The run fails, with a FAIL line of the fault's group naming it.
void expectFails(const Fault& fault, const std::vector<std::string>& arguments)
{
    SCOPED_TRACE(fault.fixture);
    const ToolResult result = validate(arguments);
    expectToolEndedCleanly(result);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    bool named = false;
    for (const std::string& line : linesStartingWith(result.out, "FAIL [" + fault.group + "]"))
        named = named || contains(line, fault.naming);
    EXPECT_TRUE(named) << "expected a FAIL [" << fault.group << "] line naming: " << fault.naming << "\n"
                       << result.out;
    const auto all = lines(result.out);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(std::regex_match(all.back(), std::regex("[0-9]+ passed, [1-9][0-9]* failed(, [0-9]+ skipped)?")))
        << all.back();
}

// One test a fixture, so that they run side by side. Only the group that
// owns the rule runs.
class EachFaultyModule : public ::testing::TestWithParam<Fault>
{
};

TEST_P(EachFaultyModule, FailsInTheGroupThatOwnsTheRule)
{
    const Fault& fault = GetParam();
    if (const std::string why = whyUnseenHere(fault); !why.empty())
        GTEST_SKIP() << why;
    std::vector<std::string> arguments = {fixture(fault.fixture), "--class", fixtureClass, "--seed", "1",
                                          "--only", fault.group};
    // The modules that block are judged against the validator's default budget.
    if (contains(fault.naming, "took longer than 1 s"))
        arguments.insert(arguments.end(), {"--call-budget", "1000"});
    expectFails(fault, arguments);
}

INSTANTIATE_TEST_SUITE_P(Validate, EachFaultyModule, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.fixture; });

#if !defined(_WIN32)
// The settings of a standard descriptor that is a terminal are the host's
// too: run with a terminal on standard input, the module that makes it raw
// fails, naming the call.
TEST(Validate, ATerminalsSettingsChangedFail)
{
    ToolRun run;
    run.arguments = {"validate", fixture("sets_terminal_raw"), "--class", fixtureClass, "--seed", "1", "--only",
                     "pins", "--call-budget", TEST_CALL_BUDGET_MS};
    const ToolResult result = run.runAtTerminal("");
    expectToolEndedCleanly(result);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(contains(result.out, "FAIL [pins] leaves the process as it found it: receivePinValue(-2147483648, 0, "
                                     "4 bytes) changed the terminal settings of descriptor 0 (tcsetattr) from "))
        << result.out;
    // Without a terminal the same module changes nothing the host has.
    expectPassed(validate({fixture("sets_terminal_raw"), "--class", fixtureClass, "--seed", "1", "--only", "pins"}));
}
#endif

// Every group that lends values seals them once the call returns, so the
// module that keeps the pointer is caught whichever group runs first, and the
// crash names the call the bytes were lent to. A read past the bytes, in the
// call they were lent to, is no use of sealed bytes and is not named as one.
TEST(Validate, EveryGroupThatLendsValuesSealsThem)
{
    const Fault keptInGroups[] = {
        {"keeps_lent_pointer", "host", "last call into the module: onPinUpdate(-1, 0); it used bytes the host had "
                                       "lent to an earlier call, receivePinValue(-1, 0, 1 bytes) (the group's call "},
        {"keeps_lent_pointer", "dialogs", "last call into the module: onPinUpdate(0, 0); it used bytes the host had "
                                          "lent to an earlier call, receivePinValue(0, 0, 1 bytes) (the group's call "},
    };
    for (const Fault& fault : keptInGroups)
        expectFails(fault, {fixture(fault.fixture), "--class", fixtureClass, "--seed", "1", "--only", fault.group});

    const ToolResult readsPast =
        validate({fixture("reads_past_bytes"), "--class", fixtureClass, "--seed", "1", "--only", "pins"});
    EXPECT_TRUE(contains(readsPast.out, "last call into the module: receivePinValue(2, ")) << readsPast.out;
    EXPECT_FALSE(contains(readsPast.out, "lent to an earlier call")) << readsPast.out;
}

// Drawing faults of a module on the composited base, each failing in the
// drawing group.
TEST(Validate, EachFaultyDrawingFailsInTheDrawingGroup)
{
    const Fault drawingFaults[] = {
        {"keeps_capture", "drawing", "onPointerUp(0, -300, -300) with no button left held: the object "
                                     "still holds the pointer's capture"},
        {"refused_drawing", "drawing", "draw at 100x100: the context refused 1 of its calls, the first: fillRect: "},
        {"leaves_push", "drawing", "draw at 100x100: 1 clips or translations pushed and never popped"},
        {"paints_beyond", "drawing", "draws within its rectangle at every size a host may give, each draw in a tenth "
                                     "of the call budget: draw at 100x100: a filled rectangle at (0, 0) 120x100 "
                                     "reaches 20 px beyond the right edge"},
    };
    for (const Fault& fault : drawingFaults)
        expectFails(fault, {fixture(fault.fixture), "--class", "Validate-Drawing", "--only", "drawing"});
}

// --memcheck runs each group's process under valgrind: a module that reads
// memory it gave back, which a plain run cannot see, fails with valgrind's
// first report naming the call. Where valgrind is missing, or cannot run the
// validator (a sanitizer's build), the run says so.
TEST(Validate, UnderTheMemoryCheckerAReadOfFreedMemoryFails)
{
    const std::vector<std::string> arguments{fixture("reads_freed_memory"), "--class", fixtureClass, "--seed", "1",
                                             "--only", "pins"};
    expectPassed(validate(arguments));
    std::vector<std::string> checked = arguments;
    checked.push_back("--memcheck");
    const ToolResult result = validate(checked);
    for (const char* unchecked : {"valgrind is not installed", "which valgrind cannot run"})
        if (contains(result.out, unchecked))
        {
            EXPECT_EQ(result.exitCode, 0) << result.out;
            GTEST_SKIP() << "no memory checker here: " << result.out;
        }
    expectFails(Fault{"reads_freed_memory", "pins", "the memory checker's first report, during onPinUpdate(0, 0): "
                                                    "Invalid read of size 1"},
                checked);
}

const std::string mistakesClass = "Validate-Mistakes";

TEST(Validate, AModuleOnTheFrameworkWithoutMistakesPassesAtTheHighestLevel)
{
    const ToolResult result = validate({fixture("word_count"), "--class", mistakesClass, "--level", "3"});
    expectPassed(result);
    EXPECT_FALSE(linesStartingWith(result.out, "PASS [factory] reports no registration problems").empty())
        << result.out;
    EXPECT_TRUE(linesStartingWith(result.out, "WARN").empty()) << result.out;
}

struct Mistake
{
    const char* fixture;
    const char* line;   // the start of the report line that names it
    const char* naming; // part of that line
    int exitCode;
};

// Mistakes the module itself never shows (it writes nothing): the validator
// names each from the module's diagnostics. An exception from the module's
// own pin callback fails (from level 2 on), naming the call and the
// exception's text, and beside it what the module told its developer.
const Mistake mistakes[] = {
    {"duplicate_pin", "FAIL [factory] reports no registration problems",
     "the module refused 1 registration: class \"Validate-Mistakes\" (sub-type 2): a second pin registered under pin "
     "index 1: the pin registered first keeps the index",
     1},
    {"duplicate_class", "FAIL [factory] reports no registration problems",
     "class \"Validate-Mistakes\" (sub-type 2) registered twice: the first registration stays in force", 1},
    {"throwing_callback", "FAIL [pins] values of every kind at every pin, each updated",
     "the module contained a failure in onPinUpdate(0, 0): \"odd text length\"", 1},
    {"tells_developer", "FAIL [pins] values of every kind at every pin, each updated",
     "the module's message in onPinUpdate(0, 0): \"about to refuse a text of an odd length\"", 1},
    {"writes_in_pin", "FAIL [pins] takes and sends values as the module describes its pins",
     "writePinValue(1, 4 bytes): pin 1 (\"pinCount\", int, in) is described as the host's to write, yet the module "
     "sent a value on it",
     1},
    {"creates_nothing", "FAIL [factory] creates the class by createInstance2 and createInstance",
     "the module contained a failure in createInstance2(\"Validate-Mistakes\", 2): \"class \\\"Validate-Mistakes\\\" "
     "(sub-type 2): its creation function answered no object\"",
     1},
};

TEST(Validate, MistakesTheModuleDoesNotShowAreNamedFromItsDiagnostics)
{
    for (const Mistake& mistake : mistakes)
    {
        SCOPED_TRACE(mistake.fixture);
        const ToolResult result = validate({fixture(mistake.fixture), "--class", mistakesClass, "--seed", "1"});
        expectToolEndedCleanly(result);
        EXPECT_EQ(result.exitCode, mistake.exitCode) << result.out;
        bool named = false;
        for (const std::string& line : linesStartingWith(result.out, mistake.line))
            named = named || contains(line, mistake.naming);
        EXPECT_TRUE(named) << "expected a line " << mistake.line << " naming: " << mistake.naming << "\n"
                           << result.out;
    }
    // Below level 2 a contained exception warns.
    const ToolResult lenient = validate({fixture("throwing_callback"), "--class", mistakesClass, "--level", "1"});
    EXPECT_EQ(lenient.exitCode, 0) << lenient.out;
    EXPECT_FALSE(linesStartingWith(lenient.out, "WARN [pins] values of every kind at every pin, each updated").empty())
        << lenient.out;
    // --trace shows the failure right at the call.
    const ToolResult traced = validate({fixture("throwing_callback"), "--class", mistakesClass, "--only", "pins",
                                        "--seed", "1", "--trace"});
    EXPECT_TRUE(contains(traced.err, "module: contained a failure in onPinUpdate(0, 0): \"odd text length\"\n"
                                     "call: onPinUpdate(0, 0) -> -1 (MpResultFail)\n"))
        << traced.err;
}

TEST(ModuleHostInfo, PrintsWhatTheModuleTellsOfItsMistakes)
{
    ToolRun run;
    run.arguments = {"info", fixture("duplicate_pin"), "--class", mistakesClass};
    const ToolResult duplicate = run.run();
    expectToolEndedCleanly(duplicate);
    EXPECT_EQ(duplicate.exitCode, 0) << duplicate.err;
    EXPECT_TRUE(contains(duplicate.out, "registration problems: class \"Validate-Mistakes\" (sub-type 2): a second pin "
                                        "registered under pin index 1: the pin registered first keeps the index\n"
                                        "contained failures:    none\n"))
        << duplicate.out;

    // The class named, or the module's classes listed: the same account.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", fixture("creates_nothing"), "--class", mistakesClass},
          std::vector<std::string>{"info", fixture("creates_nothing")}})
    {
        SCOPED_TRACE(arguments.size());
        run.arguments = arguments;
        const ToolResult hollow = run.run();
        expectToolEndedCleanly(hollow);
        EXPECT_EQ(hollow.exitCode, 1);
        EXPECT_TRUE(contains(hollow.err, "createInstance2 answered -1 (MpResultFail) and no object; the module says: "
                                         "\"class \\\"Validate-Mistakes\\\" (sub-type 2): its creation function "
                                         "answered no object\"\n"))
            << hollow.err;
        EXPECT_TRUE(contains(hollow.out, "\"Validate-Mistakes\": cannot be created\nregistration problems: none\n"
                                         "contained failures:    1, the last: "))
            << hollow.out;
    }
}

// A module that describes nothing (hand-made): without --class only its
// library and factory are checked, and the run says why.
TEST(Validate, WithoutAClassOnlyTheLibraryAndFactoryAreChecked)
{
    const ToolResult result = validate({fixture("correct")});
    expectPassed(result);
    EXPECT_TRUE(contains(result.out, "no class named (factory only; it does not describe its classes)"))
        << result.out;
    for (const char* group : {"objects", "host", "pins", "dialogs", "drawing"})
    {
        const auto skipped = linesStartingWith(result.out, std::string("SKIP [") + group + "]");
        ASSERT_EQ(skipped.size(), 1u) << result.out;
        EXPECT_TRUE(contains(skipped[0], "--class")) << skipped[0];
    }
}

TEST(Validate, OnlyRunsTheNamedGroups)
{
    const ToolResult result = validate({builtModulePath(), "--class", "Orvik-Text File", "--only", "library", "unload"});
    expectPassed(result);
    for (const std::string& line : linesStartingWith(result.out, "PASS"))
        EXPECT_TRUE(contains(line, "[library]") || contains(line, "[unload]")) << line;
    EXPECT_FALSE(linesStartingWith(result.out, "PASS [unload]").empty());
}

TEST(Validate, TheSameSeedGivesTheSameRun)
{
    const std::vector<std::string> arguments{fixture("correct"), "--class", fixtureClass, "--only", "pins",
                                             "--seed", "4242", "--trace"};
    const ToolResult first = validate(arguments);
    const ToolResult second = validate(arguments);
    expectPassed(first);
    EXPECT_TRUE(contains(first.out, "seed 4242")) << first.out;
    // Every call, in the same order; only the name of the child's work folder
    // differs, and with its length the byte count of a path the module sends.
    const auto sameRun = [](const std::string& trace) {
        static const std::regex folder("module-host-validate-[0-9]+");
        // A path starts with "/", or on Windows with a drive: "C:\".
        static const std::regex pathBytes("writePinValue\\(([0-9]+), [0-9]+ bytes (2F 00|[0-9A-F]{2} 00 3A 00 5C 00)");
        return std::regex_replace(std::regex_replace(trace, folder, "FOLDER"), pathBytes, "writePinValue($1, N bytes $2");
    };
    EXPECT_EQ(sameRun(first.err), sameRun(second.err));
    EXPECT_EQ(first.out, second.out);
}

TEST(Validate, TraceShowsCallsIntoTheModuleAndIntoTheHost)
{
    const ToolResult result = validate({builtModulePath(), "--class", "Orvik-Text File", "--only", "dialogs", "--trace"});
    expectPassed(result);
    for (const char* part : {"call: createInstance2(\"Orvik-Text File\", 2) -> 0 (MpResultOk)",
                             "call: onPinUpdate(2, 0) -> 0 (MpResultOk)", "host: newFileDialog(0) -> open dialog #",
                             "host: writePinValue(1, ", "call: ICompletionCallback.notifyCompletion(0)"})
        EXPECT_TRUE(contains(result.err, part)) << part;
}

// A value longer than 16 bytes: its real count, its first bytes, and with
// --trace=full every byte.
TEST(Validate, TraceShowsAValuesRealByteCount)
{
    const std::regex shortened("host: writePinValue\\(0, ([0-9]+) bytes( [0-9A-F]{2}){16} \\.\\.\\.\\)");
    const std::regex whole("host: writePinValue\\(0, ([0-9]+) bytes(( [0-9A-F]{2})+)\\)");
    const std::vector<std::string> arguments{fixture("correct"), "--class", fixtureClass, "--only", "dialogs"};
    std::vector<std::string> traced = arguments, full = arguments;
    traced.push_back("--trace");
    full.push_back("--trace=full");
    std::smatch match;
    const ToolResult first = validate(traced);
    ASSERT_TRUE(std::regex_search(first.err, match, shortened)) << first.err;
    EXPECT_GT(std::stoi(match[1]), 16);
    const ToolResult second = validate(full);
    ASSERT_TRUE(std::regex_search(second.err, match, whole)) << second.err;
    EXPECT_EQ(match[2].str().size(), 3 * std::stoul(match[1])) << match[0];
}

TEST(Validate, WrongArgumentsExitWithStatus2)
{
    const std::vector<std::vector<std::string>> cases{
        {},
        {builtModulePath(), "--level", "4"},
        {builtModulePath(), "--only", "nosuchgroup"},
        {builtModulePath(), "--seed", "x"},
        {builtModulePath(), "extra"},
        {builtModulePath(), "--bogus"},
    };
    for (const auto& arguments : cases)
    {
        const ToolResult result = validate(arguments);
        expectToolEndedCleanly(result);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(result.err.rfind("module-host: ", 0), 0u) << result.err;
    }
}

TEST(Validate, ListShowsTheGroups)
{
    const ToolResult result = validate({"--list"});
    expectToolEndedCleanly(result);
    EXPECT_EQ(result.exitCode, 0);
    // Each group, then its checks: "  GROUP/NAME  level N  title".
    std::vector<std::string> groupLines;
    for (const std::string& line : lines(result.out))
        if (line.rfind("  ", 0) == 0)
            EXPECT_TRUE(std::regex_match(line, std::regex("  [a-z]+/[a-z-]+ +level [123]  .+"))) << line;
        else
            groupLines.push_back(line);
    ASSERT_EQ(groupLines.size(), 8u) << result.out;
    const char* groups[] = {"library", "factory", "objects", "host", "pins", "dialogs", "drawing", "unload"};
    for (size_t i = 0; i < groupLines.size(); ++i)
        EXPECT_EQ(groupLines[i].rfind(groups[i], 0), 0u) << groupLines[i];
    EXPECT_TRUE(contains(result.out, "  objects/new-count             level 1  a new object counts 1")) << result.out;
}

TEST(Validate, OnlyAGroupsCheckIsReported)
{
    const ToolResult result =
        validate({fixture("correct"), "--class", fixtureClass, "--only", "objects/identity", "factory/version"});
    expectPassed(result);
    const auto reported = linesStartingWith(result.out, "PASS");
    ASSERT_EQ(reported.size(), 2u) << result.out;
    EXPECT_EQ(reported[0], "PASS [factory] getSdkInfo answers the interface version 30800");
    EXPECT_EQ(reported[1].rfind("PASS [objects] every identifier it answers: one identity, one count", 0), 0u);
    EXPECT_EQ(validate({fixture("correct"), "--only", "objects/no-such-check"}).exitCode, 2);
}

// One fault, one FAIL line: what breaks after a broken count says it
// depends on it, and the summary names the root cause first.
TEST(Validate, ChecksThatDependOnABrokenCountSkip)
{
    const ToolResult result = validate({fixture("count_never_zero"), "--class", fixtureClass, "--seed", "1"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string root = "a new object counts 1: addRef answers 2, release 1";
    EXPECT_EQ(linesStartingWith(result.out, "FAIL [objects] " + root).size(), 1u) << result.out;
    EXPECT_TRUE(linesStartingWith(result.out, "FAIL [host]").empty()) << result.out;
    EXPECT_TRUE(linesStartingWith(result.out, "FAIL [dialogs]").empty()) << result.out;
    const auto skipped = linesStartingWith(result.out, "SKIP [dialogs]");
    ASSERT_FALSE(skipped.empty()) << result.out;
    EXPECT_TRUE(contains(skipped[0], "depends on \"[objects] " + root + "\", which failed")) << skipped[0];
    const auto roots = linesStartingWith(result.out, "root cause: ");
    ASSERT_FALSE(roots.empty()) << result.out;
    EXPECT_EQ(roots[0].rfind("root cause: [objects] " + root + " (", 0), 0u) << roots[0];
}

struct Allowed
{
    const char* fixture;
    const char* group;
    const char* naming; // part of the one line that warns, or fails
};

// What the interface allows but a strict host cannot live with: a warning
// below the strict level, a failure at it, told once. A cut build text
// without terminator is allowed below 28 units; a host call from inside the
// last release reaches a host that may be taking the object apart.
const Allowed allowedBelowStrict[] = {
    {"cut_build_text", "factory",
     "getSdkInfo stays within the capacity and terminates its text: capacity 1: MpResultOk with a text that has no "
     "terminator"},
    {"host_call_in_last_release", "pins",
     "the module called the host's writePinValue from inside object.release, its object's last release"},
};

TEST(Validate, WhatTheInterfaceAllowsWarnsBelowTheStrictLevel)
{
    const auto linesNaming = [](const std::string& out, const std::string& start, const std::string& naming) {
        size_t found = 0;
        for (const std::string& line : linesStartingWith(out, start))
            found += contains(line, naming);
        return found;
    };
    for (const Allowed& allowed : allowedBelowStrict)
    {
        SCOPED_TRACE(allowed.fixture);
        const std::string group = std::string("[") + allowed.group + "]";
        std::vector<std::string> arguments{fixture(allowed.fixture), "--class", fixtureClass, "--only",
                                           allowed.group, "--seed", "1"};
        const ToolResult careful = validate(arguments);
        EXPECT_EQ(careful.exitCode, 0) << careful.out;
        EXPECT_EQ(linesNaming(careful.out, "WARN " + group, allowed.naming), 1u) << careful.out;
        arguments.insert(arguments.end(), {"--level", "3"});
        const ToolResult strict = validate(arguments);
        EXPECT_EQ(strict.exitCode, 1) << strict.out;
        EXPECT_EQ(linesNaming(strict.out, "FAIL " + group, allowed.naming), 1u) << strict.out;
    }
}

// The seed is printed on every run; a failing one is kept and run first
// next time, and forgotten once its run passes.
TEST(Validate, AFailingSeedIsKeptAndRunFirst)
{
    const std::string seedFile = ::testing::TempDir() + "validate-seed";
    std::remove(seedFile.c_str());
    const ToolResult failing = validate({fixture("crash_in_pin_update"), "--class", fixtureClass, "--only", "pins",
                                         "--seed-file", seedFile});
    EXPECT_EQ(failing.exitCode, 1);
    const std::smatch found = [&] {
        std::smatch match;
        std::regex_search(failing.out, match, std::regex("seed ([0-9]+)\n"));
        return match;
    }();
    ASSERT_FALSE(found.empty()) << failing.out;
    const std::string seed = found[1];
    const ToolResult again = validate({fixture("correct"), "--class", fixtureClass, "--only", "pins", "--seed-file",
                                       seedFile});
    expectPassed(again);
    EXPECT_TRUE(contains(again.out, "seed " + seed + " (kept in " + seedFile + " by a failing run)")) << again.out;
    EXPECT_TRUE(contains(again.out, "\nseed " + seed + "\n")) << again.out;
    const ToolResult fresh = validate({fixture("correct"), "--class", fixtureClass, "--only", "library",
                                       "--seed-file", seedFile});
    EXPECT_FALSE(contains(fresh.out, "kept in")) << fresh.out;
}

TEST(Validate, AMissingModuleIsOneLineAndStatus1)
{
    const ToolResult result = validate({"no-such-module.so"});
    expectToolEndedCleanly(result);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "module-host: cannot validate 'no-such-module.so': no such file\n");
}

// A module that describes itself: without --class every class it describes
// is validated in turn, each named in the summary, a correct drawing class
// without a warning; info lists the classes with their pins; drive shows a
// value by the kind and name the module gives its pin.
TEST(Validate, WithoutAClassEveryClassTheModuleDescribesIsValidatedAndNamed)
{
    const ToolResult result = validate({fixture("two_classes")});
    expectPassed(result);
    for (const char* line : {"2 classes described by the module: \"Validate-Meter\" (sub-type 2), \"Validate-Counter\" "
                             "(sub-type 3)\n",
                             "class \"Validate-Meter\" (sub-type 2), level 2, seed ",
                             "class \"Validate-Counter\" (sub-type 3), level 2, seed ",
                             "\nclass \"Validate-Meter\" (sub-type 2): ", "\nclass \"Validate-Counter\" (sub-type 3): "})
        EXPECT_TRUE(contains(result.out, line)) << line << "\n" << result.out;
    EXPECT_TRUE(linesStartingWith(result.out, "WARN").empty()) << result.out;
    EXPECT_FALSE(contains(result.out, "no class named")) << result.out;

    ToolRun info;
    info.arguments = {"info", fixture("two_classes")};
    const ToolResult listed = info.run();
    expectToolEndedCleanly(listed);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(contains(listed.out, "classes:           2\n"
                                     "\"Validate-Meter\": can be created (sub-type 2)\n"
                                     "  first generation, draws: composited, into a drawing context, 1 pin\n"
                                     "  pin 0   pinLevel  int   in/out\n"))
        << listed.out;
    EXPECT_TRUE(contains(listed.out, "\"Validate-Counter\": can be created (sub-type 3)\n"
                                     "  second generation, draws nothing, 2 pins\n"
                                     "  pin 0   pinButton  bool  in\n"
                                     "  pin 1   pinCount   int   out\n"))
        << listed.out;

    ToolRun drive;
    drive.arguments = {"drive", fixture("two_classes"), "--class", "Validate-Counter", "--subtype", "3", "--trace",
                       "send", "0", "bool", "true", "send", "0", "bool", "false", "expect", "1", "int", "1", "print",
                       "1"};
    const ToolResult driven = drive.run();
    expectToolEndedCleanly(driven);
    EXPECT_EQ(driven.exitCode, 0) << driven.err;
    EXPECT_TRUE(contains(driven.err, "pin 1 pinCount int 1\n")) << driven.err;
    EXPECT_EQ(driven.out, "pin 1 int 1\n");
}
} // namespace
} // namespace module_host_tests
