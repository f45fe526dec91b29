#pragma once

// The groups of checks, in the order they run. Each group runs in a child
// process of its own and gets a GroupContext.

#include <span>
#include <string>
#include <string_view>

#include "Checks.h"
#include "ModuleCalls.h"
#include "ValidateOptions.h"

namespace module_host::validate
{
struct GroupContext
{
    const ValidateOptions& options;
    std::string modulePath; // full path
    GroupChecks& checks;
    ModuleCalls& calls;
    Trace& trace;
};

// The state a group's checks share while it runs: each group derives its
// own (the library loaded, the objects made so far, ...).
struct GroupRun
{
    GroupRun(GroupContext& context, const char* group) : context(context), group(group) {}
    virtual ~GroupRun() = default;
    GroupRun(const GroupRun&) = delete;
    GroupRun& operator=(const GroupRun&) = delete;

    // Called before each check of the table that applies, by its short name.
    virtual void beforeCheck(std::string_view) {}
    // The group's own run, as its check bodies see it.
    template <class Run>
    Run& as()
    {
        return static_cast<Run&>(*this);
    }

    GroupContext& context;
    const char* group;
};

// Runs the group's checks that have a body, in the order of the check
// table, each as one Check; answers whether every one ran (none ended the
// group).
bool runCheckTable(GroupRun& run);

struct CheckGroup
{
    const char* name;
    const char* description;
    bool needsClass; // skipped without --class
    void (*run)(GroupContext&);
};

std::span<const CheckGroup> checkGroups();
const CheckGroup* findGroup(const std::string& name);

// The groups, one function each (in their own files).
void runLibraryChecks(GroupContext& context);
void runFactoryChecks(GroupContext& context);
void runObjectChecks(GroupContext& context);
void runHostChecks(GroupContext& context);
void runPinChecks(GroupContext& context);
void runDialogChecks(GroupContext& context);
void runDrawingChecks(GroupContext& context);
void runUnloadChecks(GroupContext& context);
} // namespace module_host::validate
