#include "CheckGroups.h"
namespace module_host::validate
{
void runPinChecks(GroupContext&)
{
}
} // namespace module_host::validate
