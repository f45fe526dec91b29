#pragma once

// Runs one group: in the parent, isolated in a child and read back line by
// line; in the child, the group's checks themselves.

#include <functional>
#include <string>
#include <vector>

#include "CheckGroups.h"
#include "CheckResult.h"
#include "ParentChannel.h"
#include "ValidateOptions.h"

namespace module_host::validate
{
// Parent side: each result goes to onResult as it arrives; a child that
// crashed, hung or stopped early adds a failure naming the last call.
void runGroupIsolated(const CheckGroup& group, const ValidateOptions& options, const std::string& modulePath,
                      const std::function<void(const CheckResult&)>& onResult);

// Child side: runs the group here and reports through the channel.
void runGroupHere(const CheckGroup& group, const ValidateOptions& options, const std::string& modulePath,
                  ParentChannel& channel);
} // namespace module_host::validate
