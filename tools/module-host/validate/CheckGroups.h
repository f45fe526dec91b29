#pragma once

// The groups of checks, in the order they run. Each group runs in a child
// process of its own and gets a GroupContext.

#include <span>
#include <string>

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
