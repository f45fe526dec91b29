#pragma once

// The classes a module describes (gmpi::IMpModuleDescription), read for
// validate without --class, which then validates each. Read in a child
// process as every group is: a module that crashes while it loads or
// describes itself ends the child, not the validator.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ParentChannel.h"
#include "ValidateOptions.h"

namespace module_host::validate
{
struct ClassToValidate
{
    int32_t subType = 2;
    std::string identifier; // UTF-8
};

// Parent side: the classes in the factory's order; none when the module
// describes nothing, or its child did not end with the whole list (why says
// how it ended).
std::optional<std::vector<ClassToValidate>> readDescribedClasses(const ValidateOptions& options,
                                                                 const std::string& modulePath, std::string& why);

// Child side (validate --child-describe): loads the module and sends its
// classes, one a line, then an end line.
void describeClassesHere(const std::string& modulePath, ParentChannel& channel);
} // namespace module_host::validate
