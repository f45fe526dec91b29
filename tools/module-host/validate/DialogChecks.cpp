#include "CheckGroups.h"
namespace module_host::validate
{
void runDialogChecks(GroupContext&)
{
}
} // namespace module_host::validate
