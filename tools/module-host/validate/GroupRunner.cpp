#include "GroupRunner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>

#include "Footprint.h"
#include "IsolatedRun.h"
#include "HostKit.h"
#include "ProcessWatch.h"
#include <mpsdk/host/Utf8Paths.h>

namespace module_host::validate
{
namespace
{
// The last call a group's child names: its exit, with the module unloaded.
const char exitCall[] = "the process's normal exit after the unload (exit-time handlers and static destructors)";

// A fresh folder for the child's current folder: whatever files the module
// writes by relative name land there and are removed with it.
class WorkFolder
{
public:
    WorkFolder()
    {
        std::random_device entropy;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto candidate = base / ("module-host-validate-" + std::to_string(entropy()));
            std::error_code error;
            // create_directory also answers false when the folder already exists, so a name in use
            // just draws the next number. Only a folder made here is taken, which is what entitles
            // the destructor to delete it.
            if (std::filesystem::create_directory(candidate, error))
            {
                folder = candidate;
                return;
            }
        }
        // After 100 failed tries the child works in the temporary folder itself; owned must then
        // be false, or the destructor would empty that folder for everyone.
        folder = base;
        owned = false;
    }
    ~WorkFolder()
    {
        if (!owned)
            return;
        // With an error_code a failed removal is reported in ignored and not thrown out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string path() const { return utf8FromPath(folder); }

private:
    std::filesystem::path folder;
    bool owned = true;
};

// The values the child lent and sealed, newest per address, to name a fault
// at one of them.
class LentValues
{
public:
    void add(const ChildMessage& lent) { byAddress[lent.address] = Lend{lent.number, lent.count, lent.text}; }

    // How a fault at address used a sealed value; empty when it lies in none.
    std::string faultAt(uint64_t address) const
    {
        const Lend* found = nullptr;
        // Lent ranges may overlap without sharing a start, so each lend that begins at or below
        // the address is looked at and the highest number wins. With call 3 at 0x1000 for 16 bytes
        // and call 7 at 0x1008 for 8, a fault at 0x100A lies in both (10 < 16 and 2 < 8), and call
        // 7 is named.
        for (auto at = byAddress.begin(); at != byAddress.end() && at->first <= address; ++at)
            if (address - at->first < at->second.count && (!found || at->second.number > found->number))
                found = &at->second;
        if (!found)
            return {};
        return "it used bytes the host had lent to an earlier call, " + found->call + " (the group's call " +
               std::to_string(found->number) +
               "), after that call returned: a module copies what it keeps of a value it is lent";
    }

private:
    struct Lend
    {
        uint64_t number;
        uint64_t count;
        std::string call;
    };
    std::map<uint64_t, Lend> byAddress;
};

// Where the platform starts a new process, these arguments are how the options reach it, so an
// option that changes what a group does has to be passed on here as well.
std::vector<std::string> childArguments(const CheckGroup& group, const ValidateOptions& options,
                                        const std::string& modulePath)
{
    std::vector<std::string> arguments{"validate", "--child-group", group.name, "--level",
                                       std::to_string(options.level), "--seed", std::to_string(options.seed)};
    if (options.classId)
    {
        arguments.insert(arguments.end(), {"--class", options.classIdUtf8});
    }
    arguments.insert(arguments.end(), {"--subtype", std::to_string(options.subType)});
    if (options.trace)
        arguments.push_back(options.traceFull ? "--trace=full" : "--trace");
    for (const std::string& only : options.only)
        arguments.insert(arguments.end(), {"--only", only});
    if (options.callBudgetMilliseconds > 0)
        arguments.insert(arguments.end(), {"--call-budget", std::to_string(options.callBudgetMilliseconds)});
    arguments.push_back("--");
    arguments.push_back(modulePath);
    return arguments;
}

// What a crash says of the host's limits: an overflow of the host thread's
// stack (a fault just below it, or the system's own word for it), a null
// pointer used where the address space is limited.
std::string crashCause(const std::string& how, const std::optional<uint64_t>& fault, const ChildMessage& stack)
{
    const uint64_t guard = 64 * 1024;
    const bool belowStack = fault && stack.count > 0 && *fault + guard >= stack.address && *fault < stack.address + 4096;
    if (belowStack || how.find("stack overflow") != std::string::npos)
        return "; it overflowed the stack of the host's thread (" + std::to_string(stack.count ? stack.count >> 10 : 1024) +
               " KiB, as Windows gives a thread): a call into the module must not recurse or place this much on the "
               "stack";
    if (fault && *fault < 65536 && stack.number > 0)
        return "; it used a null pointer (the group's process may use " + std::to_string(stack.number >> 20) +
               " MiB of address space more than at its start, as a host's is limited: an allocation that fails "
               "answers null, or throws)";
    return {};
}

// The first error valgrind wrote, its lines joined ("Invalid read of size 1;
// at 0x4C2F: FixtureGui::onPinUpdate (FaultyModule.cpp:230); ..."), at most
// its first eight lines.
std::string firstCheckerReport(const std::string& log)
{
    std::ifstream in(pathFromUtf8(log));
    std::string report;
    int taken = 0;
    for (std::string line; std::getline(in, line) && taken < 8;)
    {
        // "==1234== Invalid read of size 1": the prefix is valgrind's.
        const size_t text = line.rfind("== ", 0) == std::string::npos && line.find("== ") != std::string::npos
                                ? line.find("== ") + 3
                                : 0;
        std::string content = line.substr(text);
        while (!content.empty() && content.front() == ' ')
            content.erase(content.begin());
        if (content.empty())
        {
            if (taken > 0)
                break; // the end of the first report
            continue;
        }
        if (content.rfind("Thread ", 0) == 0 && content.back() == ':')
            continue; // which thread: the host's, always
        report += (taken ? "; " : "") + content;
        ++taken;
    }
    return report.empty() ? std::string("(valgrind wrote no report)") : report;
}

std::chrono::milliseconds timeLimit(const ValidateOptions& options)
{
    return std::chrono::milliseconds(static_cast<long long>(options.groupTimeLimitSeconds() * 1000));
}
} // namespace

std::string secondsText(std::chrono::milliseconds limit)
{
    const long long milliseconds = limit.count();
    std::string text = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0)
    {
        // Adding 1000 and dropping the first digit keeps the leading zeros of the fraction: 1050
        // ms leaves 50, which becomes 1050, then 050, then 05, and the text is 1.05 s. The
        // remainder is not zero here, so the loop below stops at a digit before the text is empty.
        std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

void runGroupIsolated(const CheckGroup& group, const ValidateOptions& options, const std::string& modulePath,
                      const std::function<void(const CheckResult&)>& onResult)
{
    WorkFolder folder;
    IsolatedRun run;
    run.runInChild = [&](ParentChannel& channel) { runGroupHere(group, options, modulePath, channel); };
    run.childArguments = childArguments(group, options, modulePath);
    run.workingFolder = folder.path();
    run.timeLimit = timeLimit(options);
    // Under the memory checker: its report beside the work folder (not in
    // it, where it would be taken for the module's), the first error ending
    // the child with a status of its own.
    const int checkerStatus = 97;
    const std::string checkerLog = folder.path() + ".memcheck";
    struct RemoveLog
    {
        const std::string& path;
        ~RemoveLog()
        {
            std::error_code ignored;
            std::filesystem::remove(pathFromUtf8(path), ignored);
        }
    } removeLog{checkerLog};
    if (options.memcheck)
    {
        const auto checker = memoryChecker();
        if (!checker)
        {
            onResult(CheckResult{group.name, "runs under a memory checker", CheckStatus::Skip,
                                 "--memcheck: valgrind is not installed here (it runs on Linux: apt-get install "
                                 "valgrind); the group ran without a memory checker"});
        }
        else
        {
            run.wrapper = {*checker,
                           "--tool=memcheck",
                           "--quiet",
                           "--error-exitcode=" + std::to_string(checkerStatus),
                           "--exit-on-first-error=yes",
                           "--log-file=" + checkerLog};
            if (options.timeLimitSeconds <= 0)
                run.timeLimit *= 20;
        }
    }

    // One call may take the budget; the lines arrive on another thread
    // where the platform reads them beside the wait.
    std::mutex callState;
    bool inCall = false;
    auto callStarted = std::chrono::steady_clock::now();
    const std::chrono::milliseconds budget(options.callBudget());
    run.overdue = [&]() -> std::string {
        std::lock_guard<std::mutex> lock(callState);
        if (inCall && std::chrono::steady_clock::now() - callStarted > budget)
            return "was stopped: one call into the module took longer than " + secondsText(budget) +
                   " (the budget of one call; the host's thread would have been blocked)";
        return {};
    };

    std::string lastCall;
    LentValues lent;
    std::optional<uint64_t> faultAddress;
    ChildMessage hostStack;
    std::string runningCheck;
    bool done = false;
    int reported = 0;
    const IsolatedEnd end = runIsolated(run, [&](const std::string& line) {
        const auto message = ChildMessage::decode(line);
        if (!message)
            return; // not a message: a module that wrote on the channel itself
        switch (message->kind)
        {
        case ChildMessage::Kind::Call:
        {
            std::lock_guard<std::mutex> lock(callState);
            lastCall = message->text;
            inCall = true;
            callStarted = std::chrono::steady_clock::now();
            break;
        }
        case ChildMessage::Kind::Return:
        {
            std::lock_guard<std::mutex> lock(callState);
            inCall = false;
            break;
        }

        case ChildMessage::Kind::CheckBegin:
            runningCheck = message->check;
            break;
        case ChildMessage::Kind::Result:
            runningCheck.clear();
            ++reported;
            onResult(CheckResult{group.name, message->check, message->status, message->text});
            break;
        case ChildMessage::Kind::Done:
            done = true;
            break;
        case ChildMessage::Kind::Lent:
            lent.add(*message);
            break;
        case ChildMessage::Kind::Fault:
            faultAddress = message->address;
            break;
        case ChildMessage::Kind::Stack:
            hostStack = *message;
            break;
        }
    });

    if (done && end.kind == IsolatedEnd::Kind::Exited && end.exitCode == 0)
        return;
    if (!run.wrapper.empty() && end.kind == IsolatedEnd::Kind::Exited && end.exitCode == checkerStatus)
    {
        const std::string check = runningCheck.empty() ? (done ? "ends cleanly" : "runs") : runningCheck;
        onResult(CheckResult{group.name, check, CheckStatus::Fail,
                             "the memory checker's first report" +
                                 (lastCall.empty() ? std::string() : ", during " + lastCall) + ": " +
                                 firstCheckerReport(checkerLog)});
        return;
    }
    std::string how;
    switch (end.kind)
    {
    case IsolatedEnd::Kind::Exited:
        how = done ? "ended with status " + std::to_string(end.exitCode)
                   : "stopped early with status " + std::to_string(end.exitCode) +
                         " (the module ended the process)";
        break;
    case IsolatedEnd::Kind::Crashed:
    case IsolatedEnd::Kind::TimedOut:
        how = end.how;
        break;
    case IsolatedEnd::Kind::NotStarted:
        onResult(CheckResult{group.name, "runs in a child process", CheckStatus::Fail, end.how});
        return;
    }
    std::string detail = "the group's process " + how;
    if (!lastCall.empty())
        detail += "; last call into the module: " + lastCall;
    if (end.kind == IsolatedEnd::Kind::Crashed && faultAddress)
    {
        const std::string used = lent.faultAt(*faultAddress);
        if (!used.empty())
            detail += "; " + used;
    }
    if (end.kind == IsolatedEnd::Kind::Crashed)
        detail += crashCause(end.how, faultAddress, hostStack);
    if (lastCall == exitCall && end.kind != IsolatedEnd::Kind::Exited)
        detail += "; code of the module ran at the exit after its library was unloaded: a handler it registered to "
                  "run at exit (on_exit, atexit, at_quick_exit) or a destructor it left, never taken back at its unload";
    const std::string check = runningCheck.empty() ? (done || reported ? "ends cleanly" : "runs") : runningCheck;
    onResult(CheckResult{group.name, check, CheckStatus::Fail, detail});
}

namespace
{
// The channel the last exit-time handler reports on.
ParentChannel* exitChannel = nullptr;

// Registered before the module is first loaded, so it runs last at the exit:
// what ran before it at the exit wrote nothing, or is named; then the
// process ends at once (the validator's own teardown is not the module's).
void afterTheExit()
{
    const ModuleOutput output = takeModuleOutput();
    if (exitChannel)
    {
        for (const auto& [bytes, stream] : {std::pair{&output.out, "standard output"}, std::pair{&output.err, "standard error"}})
            if (!bytes->empty())
            {
                ChildMessage result;
                result.kind = ChildMessage::Kind::Result;
                result.status = CheckStatus::Fail;
                result.check = "ends cleanly";
                result.text = std::string(exitCall) + " wrote " + writtenText(*bytes, stream) +
                              ": something of the module ran after its unload";
                exitChannel->send(result.encode());
            }
        ChildMessage returned;
        returned.kind = ChildMessage::Kind::Return;
        exitChannel->send(returned.encode());
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void runGroupOnHostThread(const CheckGroup& group, const ValidateOptions& options, const std::string& modulePath,
                          ParentChannel& channel, uint64_t addressLimit, const std::string& temporaryFolder)
{
    // Where the host's thread has its stack, and how the address space is
    // limited, for the parent to name an overflow or a null allocation.
    const StackRange stack = currentThreadStack();
    ChildMessage where;
    where.kind = ChildMessage::Kind::Stack;
    where.address = stack.low;
    where.count = stack.size;
    where.number = addressLimit;
    channel.send(where.encode());

    Trace trace(originalErrorStream(), options.trace);
    trace.showWholeValues(options.traceFull);
    ModuleCalls calls(channel, trace);
    GroupChecks checks(channel, calls, group.name, options.level, options.checksSelectedIn(group.name));
    ProcessWatch watch(modulePath);
    Footprint footprint(processState().folder, temporaryFolder);
    GroupContext context{options, modulePath, checks, calls, trace};
    if (group.needsClass && !options.classId)
    {
        checks.begin("all");
        checks.report(CheckStatus::Skip, "all", "no class named: give --class ID to check its objects");
    }
    else
    {
        try
        {
            calls.observe(&watch);
            group.run(context);
            calls.observe(nullptr);
            watch.atEnd();
            Check check(checks, "leaves-process-alone");
            for (const std::string& fault : watch.faults())
                check.fail(fault);
            for (const std::string& left : footprint.leftBehind())
                check.fail(left);
        }
        catch (const EscapedException& error)
        {
            checks.report(CheckStatus::Fail, checks.current().empty() ? "runs" : checks.current(), error.what());
        }
        catch (const std::exception& error)
        {
            checks.report(CheckStatus::Fail, checks.current().empty() ? "runs" : checks.current(),
                          std::string("the validator stopped: ") + error.what());
        }
    }
}
} // namespace

// How much more address space than it has at the start the group's process
// may use: a 32-bit host has a few GiB in all.
constexpr uint64_t addressSpaceAllowance = uint64_t(2) << 30;

void runGroupHere(const CheckGroup& group, const ValidateOptions& options, const std::string& modulePath,
                  ParentChannel& channel)
{
    captureStandardStreams();
    // A temporary folder of the child's own, inside its working folder, so
    // that what the module leaves there is seen (and removed with it).
    std::error_code ignored;
    const std::filesystem::path temporary = std::filesystem::current_path(ignored) / "temporary";
    std::filesystem::create_directory(temporary, ignored);
    const std::string temporaryFolder = utf8FromPath(temporary);
    useTemporaryFolder(temporaryFolder);
    exitChannel = &channel;
    std::atexit(&afterTheExit);
    const uint64_t addressLimit = limitAddressSpace(addressSpaceAllowance) ? addressSpaceAllowance : 0;
    // Every call comes from one thread of the host's with the stack a host's
    // thread has (Windows' default), not from the first thread's larger one.
    // (Under a sanitizer the validator's own frames are several times larger.)
    runOnHostThread(underSanitizer() ? 8 * hostThreadStackBytes : hostThreadStackBytes,
                    [&] { runGroupOnHostThread(group, options, modulePath, channel, addressLimit, temporaryFolder); });
    ChildMessage done;
    done.kind = ChildMessage::Kind::Done;
    channel.send(done.encode());
    // The process ends as a host's does, with the exit-time work: what the
    // module left to run then runs now, with its library gone.
    ChildMessage exiting;
    exiting.kind = ChildMessage::Kind::Call;
    exiting.text = exitCall;
    channel.send(exiting.encode());
    std::exit(0);
}
} // namespace module_host::validate
