#pragma once

// Every check of every group, by name: its level, the title its report
// line shows and the function that carries it out. A group runs its checks
// in the order of this table; the table decides at which level a check is
// reported and which checks others depend on.
//
// Levels: 1 what the interface requires (what a host relies on); 2 what
// every careful host assumes as well; 3 strict.

#include <span>
#include <string_view>

namespace module_host::validate
{
class Check;
struct GroupRun;

// What a group does after a check: the next check of its table, or nothing
// more (what follows would build on what just failed or is missing).
enum class AfterCheck
{
    Next,
    EndGroup,
};

// A check's body: its work on the group's run, its findings in check.
using CheckBody = AfterCheck (*)(GroupRun& run, Check& check);

struct NamedCheck
{
    const char* group;
    const char* name;  // short, for --only GROUP/CHECK
    int level;         // reported from this level on
    const char* title; // what the report line says
    // An identity or counting rule: when it fails, what the group checks
    // after it is no longer trustworthy and reports SKIP ("depends on ...").
    bool root;
    // Null for the check the group runner makes of every group ("leaves the
    // process as it found it").
    CheckBody body;
    // Whether the check belongs to this run at all (null: always); one that
    // does not is neither run nor reported.
    bool (*applies)(GroupRun& run) = nullptr;
};

std::span<const NamedCheck> namedChecks();
const NamedCheck* findCheck(std::string_view group, std::string_view name);
const NamedCheck* findCheckByTitle(std::string_view group, std::string_view title);
} // namespace module_host::validate
