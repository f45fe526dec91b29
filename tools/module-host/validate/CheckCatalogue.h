#pragma once

// Every check of every group, by name: its level and the title its report
// line shows. A group's code names its checks by these short names; the
// table decides at which level a check is reported and which checks others
// depend on.
//
// Levels: 1 what the interface requires (what a host relies on); 2 what
// every careful host assumes as well; 3 strict.

#include <span>
#include <string_view>

namespace module_host::validate
{
struct NamedCheck
{
    const char* group;
    const char* name;  // short, for --only GROUP/CHECK
    int level;         // reported from this level on
    const char* title; // what the report line says
    // An identity or counting rule: when it fails, what the group checks
    // after it is no longer trustworthy and reports SKIP ("depends on ...").
    bool root;
};

std::span<const NamedCheck> namedChecks();
const NamedCheck* findCheck(std::string_view group, std::string_view name);
const NamedCheck* findCheckByTitle(std::string_view group, std::string_view title);
} // namespace module_host::validate
