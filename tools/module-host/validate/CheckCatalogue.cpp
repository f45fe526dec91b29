/*
 * Holds the catalogue of the module checks as one constant table and finds rows in it. Each row
 * ties a group and a short name to a readable title, a body from CheckBodies.h and, for some, a
 * condition that decides whether the check applies. Nothing here runs a check: the table only
 * stores the addresses of the functions, and a caller gets either the whole table as a span or a
 * pointer to one row. Both lookups walk that same table from the top, so no call has to come
 * before another.
 */
#include "CheckCatalogue.h"

#include "CheckBodies.h"

namespace module_host::validate
{
// The span points into a function-local static array, so it stays valid after the return, and
// later calls hand out the same rows at the same addresses. The array is set up once, at the
// latest on the first call, even when two threads make that call together. Callers can therefore
// keep the span or a row's address instead of copying rows.
std::span<const NamedCheck> namedChecks()
{
    // The row leaves-process-alone closes every group and has a null body, so whoever calls a body
    // must test it first. The last member, where given, is the condition. It may ask for a
    // failure, as reachable applies when there is no factory and created when no object could be
    // made, or for a property, as size applies to a composited object. A new check needs its
    // declaration in the group's namespace in CheckBodies.h, a definition and a row here. Its name
    // and title must be new within the group only: released stands in both pins and drawing, with
    // a different function behind each.
    static const NamedCheck checks[] = {
        {"library", "loads", 1, "loads", true, &library_checks::loads},
        {"library", "exports-entry", 1, "exports MP_GetFactory", true, &library_checks::exportsEntry},
        {"library", "exports-only-entry", 2, "exports nothing else", false, &library_checks::exportsOnlyEntry},
        {"library", "entry-answers", 1, "MP_GetFactory answers MpResultOk and an object", true,
         &library_checks::entryAnswers},
        {"library", "same-factory", 2, "MP_GetFactory answers the same factory each call", false,
         &library_checks::sameFactory},
        {"library", "factory-identity", 1, "the factory answers IMpUnknown with itself", true,
         &library_checks::factoryIdentity},
        {"library", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"factory", "reachable", 1, "can be reached", true, &factory_checks::reachable, &factory_checks::unreachable},
        {"factory", "interfaces", 1, "answers IMpFactory (and IMpFactory2) leading back to itself", true,
         &factory_checks::interfaces},
        {"factory", "near-misses", 2, "refuses near misses of its identifiers, out null", false,
         &factory_checks::nearMisses},
        {"factory", "other-interfaces", 1, "refuses the identifiers of other interfaces, out null", false,
         &factory_checks::otherInterfaces},
        {"factory", "counts", 1, "addRef and release keep it alive while the host holds it", true,
         &factory_checks::counts},
        {"factory", "version", 1, "getSdkInfo answers the interface version 30800", false, &factory_checks::version},
        {"factory", "sdk-text", 1, "getSdkInfo stays within the capacity and terminates its text", false,
         &factory_checks::sdkText},
        {"factory", "unknown-classes", 1, "refuses classes it does not have, out null", false,
         &factory_checks::unknownClasses},
        {"factory", "creates", 1, "creates the class by createInstance2 and createInstance", true,
         &factory_checks::creates, &factory_checks::classNamed},
        {"factory", "registrations", 2, "reports no registration problems", false, &factory_checks::registrations},
        {"factory", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"objects", "created", 1, "can be created", true, &object_checks::created, &object_checks::notCreated},
        {"objects", "new-count", 1, "a new object counts 1: addRef answers 2, release 1", true,
         &object_checks::newCount},
        {"objects", "identity", 1, "every identifier it answers: one identity, one count", true,
         &object_checks::identity},
        {"objects", "refusals", 1, "refuses what it does not answer: out null, count unchanged", false,
         &object_checks::refusals},
        {"objects", "one-generation", 1, "answers the GUI interfaces of one generation", false,
         &object_checks::oneGeneration},
        {"objects", "reserved", 1, "reserved operations answer their fixed codes", false, &object_checks::reserved},
        {"objects", "last-release", 1, "the host's last release answers 0", true, &object_checks::lastRelease},
        {"objects", "many-objects", 2, "many objects, references given back in any order, each ends at 0", false,
         &object_checks::manyObjects},
        {"objects", "host-calls", 1, "breaks no rule in its calls into the host", false, &object_checks::hostCalls},
        {"objects", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"host", "no-host-interface", 1, "refuses a host that answers no host interface, and stays safe", false,
         &host_checks::noHostInterface},
        {"host", "ok-but-nothing", 2, "refuses a host whose query says MpResultOk but hands out nothing", false,
         &host_checks::okButNothing},
        {"host", "unsupported-but-given", 3,
         "accepts a host whose query says MpResultUnsupported but hands out the interface", false,
          &host_checks::unsupportedButGiven, &host_checks::strictHostChecked},
        {"host", "null-host", 2, "a null host: no crash, and the object stays safe", false, &host_checks::nullHost},
        {"host", "second-host", 1, "a second hand-over: values go to the new host only", false,
         &host_checks::secondHost},
        {"host", "same-host-twice", 1, "the same host handed over twice, then the object released", false,
         &host_checks::sameHostTwice},
        {"host", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"pins", "driven", 1, "can be driven", true, &pin_checks::driven, &pin_checks::notDriven},
        {"pins", "indices", 1, "updates before any value; values only where a pin is", false, &pin_checks::indices},
        {"pins", "every-kind", 1, "values of every kind at every pin, each updated", false, &pin_checks::everyKind},
        {"pins", "reads-past", 1, "reads nothing past the bytes given: zero, odd and oversized counts", false,
         &pin_checks::readsPast},
        {"pins", "unaligned", 2, "unaligned bytes", false, &pin_checks::unaligned},
        {"pins", "negative-counts", 1, "negative byte counts read nothing", false, &pin_checks::negativeCounts},
        {"pins", "random-traffic", 2, "seeded random traffic", false, &pin_checks::randomTraffic},
        {"pins", "sends-what-it-takes", 2, "sends values that fit their pin's kind, to pins it has", false,
         &pin_checks::sendsWhatItTakes},
        {"pins", "as-described", 2, "takes and sends values as the module describes its pins", false,
         &pin_checks::asDescribed, &pin_checks::describesItself},
        {"pins", "released", 1, "released with its traffic done: ends at 0, every dialog given back", true,
         &pin_checks::released},
        {"pins", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"dialogs", "asks", 1, "asks for a dialog when a pin is pressed or changed", false, &dialog_checks::asks},
        {"dialogs", "only-on-a-change", 2, "asks for no dialog at an update that brings no press, release or change",
         false, &dialog_checks::onlyOnAChange},
        {"dialogs", "confirmed-inside", 1, "confirmed inside showDialog", false, &dialog_checks::confirmedInside},
        {"dialogs", "cancelled-inside", 1, "cancelled inside showDialog", false, &dialog_checks::cancelledInside},
        {"dialogs", "confirmed-later", 1, "confirmed after showDialog returned", false, &dialog_checks::confirmedLater},
        {"dialogs", "cancelled-later", 1, "cancelled after showDialog returned", false, &dialog_checks::cancelledLater},
        {"dialogs", "second-dialog", 2, "a second dialog asked for while one is open", false,
         &dialog_checks::secondDialog},
        {"dialogs", "destroyed-open", 1, "destroyed with a dialog open", false, &dialog_checks::destroyedOpen},
        {"dialogs", "destroyed-two", 2, "destroyed with two dialogs asked for and none completed", false,
         &dialog_checks::destroyedTwo},
        {"dialogs", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"drawing", "composited", 1, "answers ISeGraphicsComposited with IMpCompositedDrawing, or draws nothing",
         true, &drawing_checks::composited},
        {"drawing", "size", 1, "desiredSize answers a size for suggestions of every shape", false,
         &drawing_checks::size, &drawing_checks::isComposited},
        {"drawing", "bounds", 1, "setBounds takes its rectangle, empty and turned ones too", false,
         &drawing_checks::bounds, &drawing_checks::isComposited},
        {"drawing", "draws", 1, "draws at every size into a recording context, within its rules", false,
         &drawing_checks::draws, &drawing_checks::drawsItself},
        {"drawing", "within-bounds", 2,
         "draws within its rectangle at every size a host may give, each draw in a tenth of the call budget", false,
         &drawing_checks::withinBounds, &drawing_checks::drawsItself},
        {"drawing", "capture", 1, "a press takes the pointer's capture and the release gives it back", false,
         &drawing_checks::capture, &drawing_checks::drawsItself},
        {"drawing", "windowed", 1, "answers IMpGraphicsWinGdi to open a child window of its own, or opens none",
         false, &drawing_checks::windowed},
        {"drawing", "window-size", 1, "desiredSize of the windowed object answers a positive size for every suggestion",
         false, &drawing_checks::windowSize, &drawing_checks::isWindowed},
        {"drawing", "window-opens", 1,
         "createChildWindow opens a child window of the given parent, at the rectangle setBounds gave", false,
         &drawing_checks::windowOpens, &drawing_checks::isWindowed},
        {"drawing", "window-messages", 1,
         "its window painted, pressed, dragged and released: the release gives the mouse capture back", false,
         &drawing_checks::windowMessages, &drawing_checks::hasWindow},
        {"drawing", "window-closes", 1, "destroyChildWindow closes the window; a second call changes nothing", false,
         &drawing_checks::windowCloses, &drawing_checks::hasWindow},
        {"drawing", "two-windows", 1,
         "two objects' windows: closing one keeps the other; the last takes the window class with it", false,
         &drawing_checks::twoWindows, &drawing_checks::isWindowed},
        {"drawing", "released", 1, "released, holding no capture and leaving no window: ends at 0", true,
         &drawing_checks::released},
        {"drawing", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},

        {"unload", "released-objects", 1, "objects released before the unload end at 0", true,
         &unload_checks::releasedObjects},
        {"unload", "unloads", 2, "the library unloads once everything is released", false, &unload_checks::unloads},
        {"unload", "loads-again", 1, "it loads and works again after the unload", false, &unload_checks::loadsAgain},
        {"unload", "leaves-process-alone", 2, "leaves the process as it found it", false, nullptr},
    };
    // The span takes its length from the array's type, so adding or removing a row needs no count
    // kept up to date.
    return checks;
}

// Compares whole strings by content, case included, and stops at the first row where both match.
// The group is needed because some names repeat: for "pins" and "released" the scan passes the
// groups before pins, then the rows of pins down to released, and answers that row, not the one in
// drawing. The pointer belongs to the table, so callers must not delete it.
const NamedCheck* findCheck(std::string_view group, std::string_view name)
{
    // The loop variable has to be a reference: the address of a copy would be dangling after the
    // return. The temporary span may go, as it does not own the rows.
    for (const NamedCheck& check : namedChecks())
        if (group == check.group && name == check.name)
            return &check;
    // Null covers an unknown group, an unknown name and a known name under the wrong group alike:
    // "host" with "loads" ends here although library has a loads. Callers must test the answer
    // before they use it.
    return nullptr;
}

// Takes the title as the key, so a title is more than text to print: after a changed word or comma
// in the table, the old wording finds nothing. For example, "unload" with "it loads and works
// again after the unload" gives the row loads-again, while "loads-again" passed as the title gives
// null. Titles must differ within a group, since the first of two equal ones would hide the
// second.
const NamedCheck* findCheckByTitle(std::string_view group, std::string_view title)
{
    // The group narrows the match here too, since the last row of every group has the same title.
    // For "host" and "leaves the process as it found it", the scan passes the copies in library,
    // factory and objects and answers the row after same-host-twice.
    for (const NamedCheck& check : namedChecks())
        if (group == check.group && title == check.title)
            return &check;
    // A null answer means that no row fits, not that a check has no function: a row with a null
    // body is found and answered like the others.
    return nullptr;
}
} // namespace module_host::validate
