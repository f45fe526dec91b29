#include "CheckGroups.h"
namespace module_host::validate
{
void runObjectChecks(GroupContext&)
{
}
} // namespace module_host::validate
