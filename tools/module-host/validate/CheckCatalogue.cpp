#include "CheckCatalogue.h"

namespace module_host::validate
{
std::span<const NamedCheck> namedChecks()
{
    static const NamedCheck checks[] = {
        {"library", "loads", 1, "loads", true},
        {"library", "exports-entry", 1, "exports MP_GetFactory", true},
        {"library", "exports-only-entry", 2, "exports nothing else", false},
        {"library", "entry-answers", 1, "MP_GetFactory answers MpResultOk and an object", true},
        {"library", "same-factory", 2, "MP_GetFactory answers the same factory each call", false},
        {"library", "factory-identity", 1, "the factory answers IMpUnknown with itself", true},
        {"library", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"factory", "reachable", 1, "can be reached", true},
        {"factory", "interfaces", 1, "answers IMpFactory (and IMpFactory2) leading back to itself", true},
        {"factory", "near-misses", 2, "refuses near misses of its identifiers, out null", false},
        {"factory", "other-interfaces", 1, "refuses the identifiers of other interfaces, out null", false},
        {"factory", "counts", 1, "addRef and release keep it alive while the host holds it", true},
        {"factory", "version", 1, "getSdkInfo answers the interface version 30800", false},
        {"factory", "sdk-text", 1, "getSdkInfo stays within the capacity and terminates its text", false},
        {"factory", "unknown-classes", 1, "refuses classes it does not have, out null", false},
        {"factory", "creates", 1, "creates the class by createInstance2 and createInstance", true},
        {"factory", "registrations", 2, "reports no registration problems", false},
        {"factory", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"objects", "created", 1, "can be created", true},
        {"objects", "new-count", 1, "a new object counts 1: addRef answers 2, release 1", true},
        {"objects", "identity", 1, "every identifier it answers: one identity, one count", true},
        {"objects", "refusals", 1, "refuses what it does not answer: out null, count unchanged", false},
        {"objects", "one-generation", 1, "answers the GUI interfaces of one generation", false},
        {"objects", "reserved", 1, "reserved operations answer their fixed codes", false},
        {"objects", "last-release", 1, "the host's last release answers 0", true},
        {"objects", "many-objects", 2, "many objects, references given back in any order, each ends at 0", false},
        {"objects", "host-calls", 1, "breaks no rule in its calls into the host", false},
        {"objects", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"host", "no-host-interface", 1, "refuses a host that answers no host interface, and stays safe", false},
        {"host", "ok-but-nothing", 2, "refuses a host whose query says MpResultOk but hands out nothing", false},
        {"host", "unsupported-but-given", 3,
         "accepts a host whose query says MpResultUnsupported but hands out the interface", false},
        {"host", "null-host", 2, "a null host: no crash, and the object stays safe", false},
        {"host", "second-host", 1, "a second hand-over: values go to the new host only", false},
        {"host", "same-host-twice", 1, "the same host handed over twice, then the object released", false},
        {"host", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"pins", "driven", 1, "can be driven", true},
        {"pins", "indices", 1, "updates before any value; values only where a pin is", false},
        {"pins", "every-kind", 1, "values of every kind at every pin, each updated", false},
        {"pins", "reads-past", 1, "reads nothing past the bytes given: zero, odd and oversized counts", false},
        {"pins", "unaligned", 2, "unaligned bytes", false},
        {"pins", "negative-counts", 1, "negative byte counts read nothing", false},
        {"pins", "random-traffic", 2, "seeded random traffic", false},
        {"pins", "sends-what-it-takes", 2, "sends values that fit their pin's kind, to pins it has", false},
        {"pins", "released", 1, "released with its traffic done: ends at 0, every dialog given back", true},
        {"pins", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"dialogs", "asks", 1, "asks for a dialog when a pin is pressed or changed", false},
        {"dialogs", "only-on-a-change", 2, "asks for no dialog at an update that brings no press, release or change",
         false},
        {"dialogs", "confirmed-inside", 1, "confirmed inside showDialog", false},
        {"dialogs", "cancelled-inside", 1, "cancelled inside showDialog", false},
        {"dialogs", "confirmed-later", 1, "confirmed after showDialog returned", false},
        {"dialogs", "cancelled-later", 1, "cancelled after showDialog returned", false},
        {"dialogs", "second-dialog", 2, "a second dialog asked for while one is open", false},
        {"dialogs", "destroyed-open", 1, "destroyed with a dialog open", false},
        {"dialogs", "destroyed-two", 2, "destroyed with two dialogs asked for and none completed", false},
        {"dialogs", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"drawing", "composited", 1, "answers ISeGraphicsComposited with IMpCompositedDrawing, or draws nothing",
         true},
        {"drawing", "size", 1, "desiredSize answers a size for suggestions of every shape", false},
        {"drawing", "bounds", 1, "setBounds takes its rectangle, empty and turned ones too", false},
        {"drawing", "draws", 1, "draws at every size into a recording context, within its rules", false},
        {"drawing", "capture", 1, "a press takes the pointer's capture and the release gives it back", false},
        {"drawing", "released", 1, "released, holding no capture: ends at 0", true},
        {"drawing", "leaves-process-alone", 2, "leaves the process as it found it", false},

        {"unload", "released-objects", 1, "objects released before the unload end at 0", true},
        {"unload", "unloads", 2, "the library unloads once everything is released", false},
        {"unload", "loads-again", 1, "it loads and works again after the unload", false},
        {"unload", "leaves-process-alone", 2, "leaves the process as it found it", false},
    };
    return checks;
}

const NamedCheck* findCheck(std::string_view group, std::string_view name)
{
    for (const NamedCheck& check : namedChecks())
        if (group == check.group && name == check.name)
            return &check;
    return nullptr;
}

const NamedCheck* findCheckByTitle(std::string_view group, std::string_view title)
{
    for (const NamedCheck& check : namedChecks())
        if (group == check.group && title == check.title)
            return &check;
    return nullptr;
}
} // namespace module_host::validate
