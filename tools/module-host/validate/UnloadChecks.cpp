#include "CheckGroups.h"
namespace module_host::validate
{
void runUnloadChecks(GroupContext&)
{
}
} // namespace module_host::validate
