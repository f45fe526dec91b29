/*
 * Holds the fixed list of groups and the loop that carries one group's run through the check
 * table. The run's group name selects the table entries; each body gets a fresh Check that reports
 * through the run's context, and the body's answer decides whether the loop goes on.
 */
#include "CheckGroups.h"

#include <string_view>

#include "CheckCatalogue.h"

namespace module_host::validate
{
std::span<const CheckGroup> checkGroups()
{
    static const CheckGroup groups[] = {
        {"library", "loads, exports MP_GetFactory and nothing else, answers one factory", false, &runLibraryChecks},
        {"factory", "identifiers, near misses, counts, getSdkInfo capacities, unknown classes", false,
         &runFactoryChecks},
        {"objects", "one identity and one count across interfaces, refusals, counts to 0, reserved operations",
         true, &runObjectChecks},
        {"host", "hand-over of hosts lacking interfaces, a null host, a second host; the host never released",
         true, &runHostChecks},
        {"pins", "raw values of every kind and size at every index, updates, seeded random traffic", true,
         &runPinChecks},
        {"dialogs", "file pickers and completions: confirm, cancel, late, a second dialog, destruction", true,
         &runDialogChecks},
        {"drawing", "a composited object: its size, rectangle, drawing into a recording context, pointer capture",
         true, &runDrawingChecks},
        {"unload", "every object gone, the library unloads and loads again", false, &runUnloadChecks},
    };
    return groups;
}

bool runCheckTable(GroupRun& run)
{
    for (const NamedCheck& entry : namedChecks())
    {
        // An entry's applies is asked only once its group matches and it has a body, and just
        // before its turn, so the answer can depend on what earlier checks left in the run.
        if (std::string_view(entry.group) != run.group || !entry.body || (entry.applies && !entry.applies(run)))
            continue;
        run.beforeCheck(entry.name);
        AfterCheck after = AfterCheck::Next;
        {
            // The inner scope destroys the Check, which sends any outcome still due, before the
            // answer is looked at and the next check begins.
            Check check(run.context.checks, entry.name);
            after = entry.body(run, check);
        }
        if (after == AfterCheck::EndGroup)
            return false;
    }
    return true;
}

const CheckGroup* findGroup(const std::string& name)
{
    for (const CheckGroup& group : checkGroups())
        if (name == group.name)
            return &group;
    return nullptr;
}
} // namespace module_host::validate
