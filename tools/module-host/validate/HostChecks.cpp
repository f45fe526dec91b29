#include "CheckGroups.h"
namespace module_host::validate
{
void runHostChecks(GroupContext&)
{
}
} // namespace module_host::validate
